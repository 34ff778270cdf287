// Everything around the menu window: the stars, the night side of the Earth
// seen from orbit with its city lights and a sunrise on the rim, the Moon,
// an alien craft over the Earth, one of our interceptors, and the program's
// name in big letters.
#include "mktitle.h"

#include <algorithm>
#include <cmath>

// The Earth: a big disc whose rim runs through the lower corners.
static const float earth_cx = 320, earth_cy = 830, earth_r = 570;
// Where the sun comes up behind the rim.
static const float sun_x = 607, sun_y = 331;

static float earth_distance(float x, float y)
{
    float dx = x - earth_cx, dy = y - earth_cy;
    return std::sqrt(dx * dx + dy * dy);
}

static void draw_stars(void)
{
    seed_noise(0x4B4F5256u);
    for (int i = 0; i < 520; i++) {
        int x = (int)(random_unit() * CANVAS_WIDTH);
        int y = PICTURE_TOP + (int)(random_unit() * PICTURE_HEIGHT);
        float kind = random_unit();
        int colour = C_DKGREY;
        if (kind > 0.97f)
            colour = C_LTCYAN;
        else if (kind > 0.94f)
            colour = C_YELLOW;
        else if (kind > 0.90f)
            colour = C_LTBLUE;
        else if (kind > 0.72f)
            colour = C_WHITE;
        else if (kind > 0.45f)
            colour = C_GREY;
        plot(x, y, colour);
    }
    // a few bright ones with a sparkle
    static const int bright[][2] = {{28, 60}, {610, 44}, {74, 140}, {560, 110}, {20, 290},
                                    {620, 250}, {250, 40}, {420, 90}, {150, 400}};
    for (const auto& s : bright) {
        int x = s[0], y = s[1];
        plot(x, y, C_WHITE);
        plot(x - 1, y, C_LTCYAN);
        plot(x + 1, y, C_LTCYAN);
        plot(x, y - 1, C_LTCYAN);
        plot(x, y + 1, C_LTCYAN);
        plot(x - 2, y, C_LTBLUE);
        plot(x + 2, y, C_LTBLUE);
        plot(x, y - 2, C_LTBLUE);
        plot(x, y + 2, C_LTBLUE);
    }
}

// Land where the noise is high; cities where another noise is high on land.
static void draw_earth(void)
{
    const float lx = 0.50f, ly = -0.12f, lz = -0.86f;  // towards the sun, behind the Earth
    for (int y = PICTURE_TOP; y < PICTURE_TOP + PICTURE_HEIGHT; y++)
        for (int x = 0; x < CANVAS_WIDTH; x++) {
            float d = earth_distance(x + 0.5f, y + 0.5f);
            if (d > earth_r + 10)
                continue;
            // how close to the sunrise, 0 far to 1 at the sun
            float sd = std::hypot(x - sun_x, y - sun_y);
            float near_sun = std::clamp(1.0f - sd / 260.0f, 0.0f, 1.0f);
            if (d > earth_r) {
                // the air above the rim
                float h = d - earth_r;
                int colour = -1;
                if (h < 1.5f)
                    colour = near_sun > 0.3f ? C_LTCYAN : C_LTBLUE;
                else if (h < 3.5f)
                    colour = near_sun > 0.55f ? C_LTBLUE : C_BLUE;
                else if (h < 6.0f && ((x + y) & 1) == 0)
                    colour = C_BLUE;
                else if (h < 10.0f && near_sun > 0.5f && ((x + y) & 1) == 0 && (y & 1) == 0)
                    colour = C_BLUE;
                if (colour >= 0)
                    plot(x, y, colour);
                continue;
            }
            float nx = (x + 0.5f - earth_cx) / earth_r, ny = (y + 0.5f - earth_cy) / earth_r;
            float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
            float lon = std::atan2(nx, nz), lat = std::asin(std::clamp(ny, -1.0f, 1.0f));
            float u = lon * 9.0f + 3.1f, v = lat * 9.0f - 1.7f;
            float land = fractal_noise(u, v, 5, 77);
            bool is_land = land > 0.52f;
            float light = nx * lx + ny * ly + nz * lz;
            int colour = C_BLACK;
            if (light > 0.06f) {
                float cloud = fractal_noise(u * 1.7f + 5, v * 3.0f, 4, 991);
                if (cloud > 0.66f)
                    colour = C_WHITE;
                else if (cloud > 0.60f)
                    colour = C_GREY;
                else if (is_land)
                    colour = land > 0.62f ? C_BROWN : C_DKGREEN;
                else
                    colour = C_BLUE;
            } else if (light > 0.02f) {
                colour = is_land ? C_DKGREEN : C_BLUE;
            } else if (light > 0.0f) {
                colour = ((x + y) & 1) ? (is_land ? C_DKGREEN : C_BLUE) : C_BLACK;
            } else if (is_land) {
                float town = fractal_noise(u * 6.0f, v * 6.0f, 3, 4242);
                float coast = 1.0f - std::min(1.0f, (land - 0.52f) * 12.0f);
                float city = town + coast * 0.12f;
                uint32_t h = (uint32_t)(x * 73856093u) ^ (uint32_t)(y * 19349663u);
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                float grain = (float)(h & 1023) / 1023.0f;
                if (city > 0.70f && grain > 0.55f)
                    colour = grain > 0.85f ? C_WHITE : C_YELLOW;
                else if (city > 0.62f && grain > 0.72f)
                    colour = C_YELLOW;
                else if (city > 0.55f && grain > 0.86f)
                    colour = C_BROWN;
                else if (grain > 0.995f)
                    colour = C_BROWN;
            }
            // the thin bright rim of air seen edge-on
            if (d > earth_r - 1.5f)
                colour = near_sun > 0.35f ? C_LTCYAN : C_LTBLUE;
            else if (d > earth_r - 3.0f && near_sun > 0.2f && colour == C_BLACK)
                colour = C_BLUE;
            plot(x, y, colour);
        }
}

static void draw_sunrise(void)
{
    int sx = (int)sun_x, sy = (int)sun_y;
    // the glow, a ring at a time, thinning out
    for (int y = sy - 16; y <= sy + 16; y++)
        for (int x = sx - 24; x <= sx + 24; x++) {
            float d = std::hypot((x - sun_x) / 1.4f, (float)(y - sy));
            int colour = -1;
            if (d < 4.5f)
                colour = C_WHITE;
            else if (d < 7)
                colour = C_LTCYAN;
            else if (d < 10 && ((x + y) & 1) == 0)
                colour = C_LTCYAN;
            else if (d < 14 && ((x + y) & 1) == 0 && pixel_at(x, y) == C_BLACK)
                colour = C_LTBLUE;
            plot(x, y, colour);
        }
    // rays: a long one along the rim, a short one across it
    float tx = sun_y - earth_cy, ty = earth_cx - sun_x;  // the rim's tangent
    float len = std::hypot(tx, ty);
    tx /= len;
    ty /= len;
    for (int k = 5; k <= 64; k++) {
        int c = k < 20 ? C_WHITE : (k < 36 ? C_LTCYAN : C_LTBLUE);
        if (k > 46 && (k & 1))
            continue;
        plot((int)std::lround(sun_x + tx * k), (int)std::lround(sun_y + ty * k), c);
        plot((int)std::lround(sun_x - tx * k), (int)std::lround(sun_y - ty * k), c);
    }
    for (int k = 4; k <= 22; k++) {
        int c = k < 9 ? C_WHITE : (k < 15 ? C_LTCYAN : C_LTBLUE);
        plot((int)std::lround(sun_x - ty * k), (int)std::lround(sun_y + tx * k), c);
        plot((int)std::lround(sun_x + ty * k), (int)std::lround(sun_y - tx * k), c);
    }
}

// A far galaxy: a tilted oval, bright in the middle, thin at the edges.
static void draw_galaxy(float gx, float gy, float size, float angle)
{
    Axis ax = make_axis(gx, gy, angle);
    for (int y = (int)(gy - size); y <= (int)(gy + size); y++)
        for (int x = (int)(gx - size); x <= (int)(gx + size); x++) {
            float dx = x + 0.5f - gx, dy = y + 0.5f - gy;
            float f = (dx * ax.fx + dy * ax.fy) / size, sd = (-dx * ax.fy + dy * ax.fx) / (size * 0.35f);
            float d = f * f + sd * sd;
            if (d > 1 || pixel_at(x, y) != C_BLACK)
                continue;
            float arm = value_noise(f * 4 + 2, sd * 4, 55);
            if (d < 0.03f)
                plot(x, y, C_WHITE);
            else if (d < 0.12f)
                plot(x, y, C_PINK);
            else if (d < 0.45f && arm > 0.35f)
                plot(x, y, ((x + y) & 1) ? C_PURPLE : (arm > 0.7f ? C_PINK : C_BLACK));
            else if (((x + y) & 1) == 0 && arm > 0.55f)
                plot(x, y, C_PURPLE);
        }
}

static void draw_moon(void)
{
    const float mx = 590, my = 168, r = 30;
    for (int y = (int)(my - r); y <= (int)(my + r); y++)
        for (int x = (int)(mx - r); x <= (int)(mx + r); x++) {
            float ux = (x + 0.5f - mx) / r, uy = (y + 0.5f - my) / r;
            float d = ux * ux + uy * uy;
            if (d > 1)
                continue;
            float uz = std::sqrt(1 - d);
            float light = ux * 0.80f - uy * 0.25f + uz * 0.35f;
            float mare = fractal_noise(ux * 3 + 10, uy * 3, 3, 313);
            int colour;
            if (light < -0.05f)
                colour = C_BLACK;
            else if (light < 0.12f)
                colour = ((x + y) & 1) ? C_DKGREY : C_BLACK;
            else if (mare > 0.60f)
                colour = C_DKGREY;
            else if (light > 0.75f)
                colour = C_WHITE;
            else
                colour = C_GREY;
            plot(x, y, colour);
        }
    // craters on the lit side
    static const float craters[][3] = {{600, 158, 4}, {608, 178, 3}, {594, 186, 2.5f}, {612, 164, 2}};
    for (const auto& c : craters) {
        draw_ellipse_outline(c[0], c[1], c[2], c[2] * 0.8f, C_DKGREY);
        plot((int)(c[0] + c[2] * 0.5f), (int)c[1], C_WHITE);
    }
}

static void draw_alien_craft(void)
{
    const float cx = 52, cy = 196, tilt = -0.12f;
    const float pi = 3.14159265f;
    // the beam down to the Earth
    for (int y = (int)cy + 6; y < PICTURE_TOP + PICTURE_HEIGHT; y++) {
        float t = (y - cy) / 150.0f;
        float half = 10 + t * 34;
        float centre = cx + 4 - t * 14;
        float d = earth_distance(centre, (float)y);
        if (d < earth_r + 1) {
            // where it touches the Earth
            fill_ellipse(centre, (float)y, half, 3.5f, C_PURPLE);
            fill_ellipse(centre, (float)y, half * 0.6f, 2, C_PINK);
            fill_ellipse(centre, (float)y, half * 0.25f, 1, C_WHITE);
            break;
        }
        for (int x = (int)(centre - half); x <= (int)(centre + half); x++) {
            bool edge = std::fabs(x + 0.5f - centre) > half - 1.5f;
            if (edge)
                plot(x, y, C_PINK);
            else if (y % 3 == 0 && pixel_at(x, y) == C_BLACK)
                plot(x, y, C_PURPLE);
        }
    }
    // hull: lower dark half, upper grey half, rim, dome
    fill_tilted_ellipse(cx, cy, 44, 12, tilt, 0, pi, C_DKGREY);
    fill_tilted_ellipse(cx, cy, 44, 10, tilt, pi, 2 * pi, C_GREY);
    fill_tilted_ellipse(cx - 6, cy - 3, 28, 5, tilt, pi, 2 * pi, C_WHITE);
    fill_tilted_ellipse(cx, cy, 44, 2.2f, tilt, 0, 2 * pi, C_BLACK);
    fill_tilted_ellipse(cx + 1.5f, cy - 8, 15, 12, tilt, pi, 2 * pi, C_TEAL);
    fill_tilted_ellipse(cx - 2, cy - 11, 9, 6, tilt, pi, 2 * pi, C_LTCYAN);
    plot((int)cx - 4, (int)cy - 16, C_WHITE);
    plot((int)cx - 3, (int)cy - 16, C_WHITE);
    // lights round the rim
    static const int light_colours[3] = {C_RED, C_YELLOW, C_LTGREEN};
    for (int i = 0; i < 9; i++) {
        float t = pi * (0.1f + 0.8f * (float)i / 8);
        float ex = 38 * std::cos(t), ey = 5 * std::sin(t);
        float lxp = cx + ex * std::cos(tilt) - ey * std::sin(tilt);
        float lyp = cy + ex * std::sin(tilt) + ey * std::cos(tilt);
        fill_rect((int)lxp, (int)lyp, (int)lxp + 1, (int)lyp + 1, light_colours[i % 3]);
    }
    // glow underneath
    fill_tilted_ellipse(cx + 2, cy + 9, 12, 3, tilt, 0, 2 * pi, C_PINK);
    fill_tilted_ellipse(cx + 2, cy + 9, 6, 1.6f, tilt, 0, 2 * pi, C_WHITE);
}

static void draw_interceptor(void)
{
    // heading up and to the left, towards the craft over the Earth
    Axis ax = make_axis(586, 262, -2.62f);
    const float k = 1.3f;  // size
    // exhaust trail and flame
    for (int i = 0; i < 70; i += 2) {
        Point p = axis_point(ax, -20 * k - (float)i, 0);
        plot((int)p.x, (int)p.y, i < 24 ? C_GREY : C_DKGREY);
    }
    Point flame[3] = {axis_point(ax, -14 * k, -3 * k), axis_point(ax, -30 * k, 0), axis_point(ax, -14 * k, 3 * k)};
    fill_polygon(flame, 3, C_RED);
    Point flame2[3] = {axis_point(ax, -14 * k, -1.5f * k), axis_point(ax, -22 * k, 0),
                       axis_point(ax, -14 * k, 1.5f * k)};
    fill_polygon(flame2, 3, C_YELLOW);
    Point wing_l[4] = {axis_point(ax, 6 * k, 0), axis_point(ax, -12 * k, -17 * k),
                       axis_point(ax, -16 * k, -17 * k), axis_point(ax, -12 * k, -3 * k)};
    Point wing_r[4] = {axis_point(ax, 6 * k, 0), axis_point(ax, -12 * k, 3 * k),
                       axis_point(ax, -16 * k, 17 * k), axis_point(ax, -12 * k, 17 * k)};
    draw_polygon(wing_l, 4, C_DKGREY, C_BLACK);
    draw_polygon(wing_r, 4, C_GREY, C_BLACK);
    Point body[5] = {axis_point(ax, 20 * k, 0), axis_point(ax, 8 * k, -4 * k), axis_point(ax, -15 * k, -4 * k),
                     axis_point(ax, -15 * k, 4 * k), axis_point(ax, 8 * k, 4 * k)};
    draw_polygon(body, 5, C_GREY, C_BLACK);
    Point stripe[4] = {axis_point(ax, 6 * k, -1 * k), axis_point(ax, -13 * k, -1 * k),
                       axis_point(ax, -13 * k, 1 * k), axis_point(ax, 6 * k, 1 * k)};
    fill_polygon(stripe, 4, C_WHITE);
    Point canopy[4] = {axis_point(ax, 14 * k, 0), axis_point(ax, 8 * k, -2.5f * k), axis_point(ax, 1 * k, -2 * k),
                       axis_point(ax, 1 * k, 2 * k)};
    fill_polygon(canopy, 4, C_LTCYAN);
    Point tip = axis_point(ax, -13 * k, -16 * k);
    plot((int)tip.x, (int)tip.y, C_RED);
    tip = axis_point(ax, -13 * k, 16 * k);
    plot((int)tip.x, (int)tip.y, C_LTGREEN);
}

// ---- the name in big letters --------------------------------------------------

// Letter shapes on a grid 10 wide and 12 high; each letter is a few
// polygons combined by the even-odd rule (so an inner polygon is a hole).
struct GlyphPolygon {
    int count;
    float xy[24];
};
struct Glyph {
    char letter;
    int polygons;
    GlyphPolygon poly[2];
};

static const Glyph title_glyphs[] = {
    {'K', 2, {{4, {0, 0, 3, 0, 3, 12, 0, 12}},
              {7, {3, 4.6f, 7.4f, 0, 11, 0, 5.6f, 6, 11, 12, 7.4f, 12, 3, 7.4f}}}},
    {'O', 2, {{8, {2.4f, 0, 7.6f, 0, 10, 2.4f, 10, 9.6f, 7.6f, 12, 2.4f, 12, 0, 9.6f, 0, 2.4f}},
              {8, {4, 3, 6, 3, 7, 4, 7, 8, 6, 9, 4, 9, 3, 8, 3, 4}}}},
    {'R', 2, {{11, {0, 0, 7.8f, 0, 10, 2.2f, 10, 5.4f, 8.4f, 7, 10.6f, 12, 7.2f, 12, 5.4f, 7.6f, 3, 7.6f, 3, 12, 0, 12}},
              {6, {3, 2.8f, 6.4f, 2.8f, 7, 3.4f, 7, 4.4f, 6.4f, 5, 3, 5}}}},
    {'V', 1, {{7, {0, 0, 3.2f, 0, 5, 7.8f, 6.8f, 0, 10, 0, 6.6f, 12, 3.4f, 12}}}},
    {'A', 2, {{8, {3.4f, 0, 6.6f, 0, 10, 12, 6.9f, 12, 6.3f, 9.6f, 3.7f, 9.6f, 3.1f, 12, 0, 12}},
              {3, {4.3f, 7, 5.7f, 7, 5, 3.8f}}}},
    {'D', 2, {{6, {0, 0, 7, 0, 10, 3, 10, 9, 7, 12, 0, 12}},
              {6, {3, 3, 5.8f, 3, 7, 4.2f, 7, 7.8f, 5.8f, 9, 3, 9}}}},
    {'E', 1, {{12, {0, 0, 10, 0, 10, 2.8f, 3, 2.8f, 3, 4.7f, 8.4f, 4.7f, 8.4f, 7.3f, 3, 7.3f, 3, 9.2f, 10, 9.2f, 10, 12, 0, 12}}}},
    {'N', 1, {{10, {0, 0, 3, 0, 7.2f, 6.6f, 7.2f, 0, 10, 0, 10, 12, 7, 12, 2.8f, 5.4f, 2.8f, 12, 0, 12}}}},
};

static const Glyph* find_glyph(char letter)
{
    for (const Glyph& g : title_glyphs)
        if (g.letter == letter)
            return &g;
    return nullptr;
}

static bool inside_glyph(const Glyph& g, float gx, float gy)
{
    bool inside = false;
    for (int p = 0; p < g.polygons; p++) {
        const GlyphPolygon& poly = g.poly[p];
        for (int i = 0, j = poly.count - 1; i < poly.count; j = i++) {
            float xi = poly.xy[i * 2], yi = poly.xy[i * 2 + 1];
            float xj = poly.xy[j * 2], yj = poly.xy[j * 2 + 1];
            if ((yi > gy) != (yj > gy) && gx < xi + (gy - yi) * (xj - xi) / (yj - yi))
                inside = !inside;
        }
    }
    return inside;
}

// Which pixels belong to the letters; the vertical position within them.
static uint8_t title_mask[CANVAS_HEIGHT][CANVAS_WIDTH];

static void draw_title_name(void)
{
    const char* name = "KORVADEN";
    const float unit = 4.6f, advance = 12.6f, slant = 0.22f;
    const int n = 8;
    const float width = ((n - 1) * advance + 10 + 12 * slant) * unit;
    const float left = 320 - width / 2, top = 36;
    const int y_top = (int)top, y_bottom = (int)(top + 12 * unit);
    for (int y = y_top - 2; y <= y_bottom + 2; y++)
        for (int x = 0; x < CANVAS_WIDTH; x++) {
            float gy = (y + 0.5f - top) / unit;
            title_mask[y][x] = 0;
            for (int i = 0; i < n; i++) {
                const Glyph* g = find_glyph(name[i]);
                float gx = (x + 0.5f - left) / unit - i * advance - (12 - gy) * slant;
                if (g && gx > -1 && gx < 11 && inside_glyph(*g, gx, gy))
                    title_mask[y][x] = 1;
            }
        }
    // the depth of the letters, down and to the right
    const int depth = 6;
    for (int k = depth; k >= 1; k--)
        for (int y = y_top - 2; y <= y_bottom + 2; y++)
            for (int x = 0; x < CANVAS_WIDTH; x++)
                if (title_mask[y][x]) {
                    int colour = k == depth ? C_BLACK : (k > 3 ? C_PURPLE : C_BLUE);
                    plot(x + k, y + k, colour);
                }
    // the black outline, then the faces
    for (int y = y_top - 2; y <= y_bottom + 2; y++)
        for (int x = 1; x < CANVAS_WIDTH - 1; x++)
            if (title_mask[y][x])
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        if (!title_mask[y + dy][x + dx])
                            plot(x + dx, y + dy, C_BLACK);
    for (int y = y_top - 2; y <= y_bottom + 2; y++)
        for (int x = 0; x < CANVAS_WIDTH; x++) {
            if (!title_mask[y][x])
                continue;
            float v = (y + 0.5f - top) / (12 * unit);
            int colour;
            if (v < 0.10f)
                colour = C_WHITE;
            else if (v < 0.28f)
                colour = C_LTCYAN;
            else if (v < 0.47f)
                colour = C_LTBLUE;
            else if (v < 0.53f)
                colour = C_BLUE;
            else if (v < 0.66f)
                colour = C_BROWN;
            else if (v < 0.86f)
                colour = C_YELLOW;
            else
                colour = C_WHITE;
            plot(x, y, colour);
        }
    // a glint on the top left of the first letters
    for (int y = y_top; y <= y_bottom; y++)
        for (int x = 0; x < CANVAS_WIDTH; x++)
            if (title_mask[y][x] && !title_mask[y - 1][x] && y < y_top + 4)
                plot(x, y, C_WHITE);
}

void draw_backdrop(void)
{
    draw_stars();
    draw_galaxy(40, 122, 20, -0.45f);
    draw_galaxy(600, 92, 10, 0.5f);
    draw_earth();
    draw_sunrise();
    draw_moon();
    draw_alien_craft();
    draw_interceptor();
    draw_title_name();
}
