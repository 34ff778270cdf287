// Drawing primitives on the 640 x 480 canvas.
#include "mktitle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint8_t canvas[CANVAS_HEIGHT][CANVAS_WIDTH];

void clear_canvas(uint8_t colour)
{
    std::memset(canvas, colour, sizeof canvas);
}

void plot(int x, int y, int colour)
{
    if (x < 0 || y < 0 || x >= CANVAS_WIDTH || y >= CANVAS_HEIGHT || colour < 0)
        return;
    canvas[y][x] = (uint8_t)colour;
}

int pixel_at(int x, int y)
{
    if (x < 0 || y < 0 || x >= CANVAS_WIDTH || y >= CANVAS_HEIGHT)
        return -1;
    return canvas[y][x];
}

void fill_rect(int x1, int y1, int x2, int y2, int colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            plot(x, y, colour);
}

void frame_rect(int x1, int y1, int x2, int y2, int colour)
{
    draw_segment(x1, y1, x2, y1, colour);
    draw_segment(x1, y2, x2, y2, colour);
    draw_segment(x1, y1, x1, y2, colour);
    draw_segment(x2, y1, x2, y2, colour);
}

void draw_segment(int x1, int y1, int x2, int y2, int colour)
{
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x1, y1, colour);
        if (x1 == x2 && y1 == y2)
            break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

static float distance_to_segment(float px, float py, float x1, float y1, float x2, float y2)
{
    float vx = x2 - x1, vy = y2 - y1;
    float len2 = vx * vx + vy * vy;
    float t = len2 > 0 ? ((px - x1) * vx + (py - y1) * vy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    float dx = px - (x1 + t * vx), dy = py - (y1 + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

void draw_thick_segment(float x1, float y1, float x2, float y2, float half_width, int colour)
{
    int xa = (int)std::floor(std::min(x1, x2) - half_width - 1);
    int xb = (int)std::ceil(std::max(x1, x2) + half_width + 1);
    int ya = (int)std::floor(std::min(y1, y2) - half_width - 1);
    int yb = (int)std::ceil(std::max(y1, y2) + half_width + 1);
    for (int y = ya; y <= yb; y++)
        for (int x = xa; x <= xb; x++)
            if (distance_to_segment(x + 0.5f, y + 0.5f, x1, y1, x2, y2) <= half_width)
                plot(x, y, colour);
}

void fill_polygon(const Point* points, int count, int colour)
{
    if (count < 3)
        return;
    float top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; i++) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    int ya = std::max(0, (int)std::floor(top));
    int yb = std::min(CANVAS_HEIGHT - 1, (int)std::ceil(bottom));
    float crossings[64];
    for (int y = ya; y <= yb; y++) {
        float cy = y + 0.5f;
        int n = 0;
        for (int i = 0; i < count && n < 64; i++) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % count];
            if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
                crossings[n++] = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
        }
        std::sort(crossings, crossings + n);
        for (int i = 0; i + 1 < n; i += 2) {
            // pixels whose centre lies inside [c0, c1)
            int xa = (int)std::ceil(crossings[i] - 0.5f);
            int xb = (int)std::ceil(crossings[i + 1] - 0.5f) - 1;
            for (int x = xa; x <= xb; x++)
                plot(x, y, colour);
        }
    }
}

void draw_polygon(const Point* points, int count, int colour, int outline)
{
    fill_polygon(points, count, colour);
    if (outline < 0)
        return;
    for (int i = 0; i < count; i++) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % count];
        // Edge pixels: the filled pixels nearest the edge.
        draw_segment((int)std::floor(a.x), (int)std::floor(a.y), (int)std::floor(b.x),
                     (int)std::floor(b.y), outline);
    }
}

void fill_ellipse(float cx, float cy, float rx, float ry, int colour)
{
    fill_ellipse_part(cx, cy, rx, ry, cy - ry - 1, cy + ry + 1, colour);
}

void fill_ellipse_part(float cx, float cy, float rx, float ry, float y_min, float y_max, int colour)
{
    int ya = (int)std::floor(std::max(cy - ry, y_min));
    int yb = (int)std::ceil(std::min(cy + ry, y_max));
    for (int y = ya; y <= yb; y++) {
        float py = y + 0.5f;
        if (py < y_min || py > y_max)
            continue;
        float t = (py - cy) / ry;
        if (t * t > 1)
            continue;
        float half = rx * std::sqrt(1 - t * t);
        int xa = (int)std::ceil(cx - half - 0.5f);
        int xb = (int)std::ceil(cx + half - 0.5f) - 1;
        for (int x = xa; x <= xb; x++)
            plot(x, y, colour);
    }
}

void fill_tilted_ellipse(float cx, float cy, float rx, float ry, float tilt, float t1, float t2, int colour)
{
    Point p[48];
    Axis ax = make_axis(cx, cy, tilt);
    for (int i = 0; i < 48; i++) {
        float t = t1 + (t2 - t1) * (float)i / 47;
        p[i] = axis_point(ax, rx * std::cos(t), ry * std::sin(t));
    }
    fill_polygon(p, 48, colour);
}

static bool in_ellipse(int x, int y, float cx, float cy, float rx, float ry)
{
    float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

void draw_ellipse_outline(float cx, float cy, float rx, float ry, int colour)
{
    // Pixels inside the ellipse with a 4-neighbour outside it.
    int xa = (int)std::floor(cx - rx) - 1, xb = (int)std::ceil(cx + rx) + 1;
    int ya = (int)std::floor(cy - ry) - 1, yb = (int)std::ceil(cy + ry) + 1;
    for (int y = ya; y <= yb; y++)
        for (int x = xa; x <= xb; x++)
            if (in_ellipse(x, y, cx, cy, rx, ry) &&
                (!in_ellipse(x - 1, y, cx, cy, rx, ry) || !in_ellipse(x + 1, y, cx, cy, rx, ry) ||
                 !in_ellipse(x, y - 1, cx, cy, rx, ry) || !in_ellipse(x, y + 1, cx, cy, rx, ry)))
                plot(x, y, colour);
}

void outline_region(int x1, int y1, int x2, int y2, int face, int outline)
{
    // Marks first, then paints, so the new outline does not feed itself.
    static uint8_t mark[CANVAS_HEIGHT][CANVAS_WIDTH];
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) {
            mark[y][x] = 0;
            if (pixel_at(x, y) != face)
                continue;
            for (int k = 0; k < 4; k++) {
                static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                int v = pixel_at(x + dx[k], y + dy[k]);
                if (v >= 0 && v != face && v != outline) {
                    mark[y][x] = 1;
                    break;
                }
            }
        }
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (mark[y][x])
                plot(x, y, outline);
}

Axis make_axis(float ox, float oy, float angle)
{
    return Axis{ox, oy, std::cos(angle), std::sin(angle)};
}

Point axis_point(const Axis& axis, float forward, float side)
{
    return Point{axis.ox + axis.fx * forward - axis.fy * side, axis.oy + axis.fy * forward + axis.fx * side};
}
