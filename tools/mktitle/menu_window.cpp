// The menu window (100, 100)-(539, 379): the look of the program's titled
// panels, the close box's place and the six bevelled picture buttons of the
// main menu, each with a small picture of what it does under its label.
#include "mktitle.h"

#include <cmath>

struct MenuButton {
    int x1, y1, x2, y2;  // the button's rectangle on the screen
};

// The main menu's buttons, in screen coordinates: choose a game, funds,
// quit; soldiers, bases, stores.
static const MenuButton menu_buttons[6] = {
    {102, 122, 247, 245}, {247, 122, 392, 245}, {392, 122, 537, 245},
    {102, 245, 247, 377}, {247, 245, 392, 377}, {392, 245, 537, 377},
};

// Labels are drawn 15 rows high from y1 + 3; pictures start below this.
static int picture_top(const MenuButton& b)
{
    return b.y1 + 22;
}

// The raised look that release_picture leaves on a button's inner rectangle.
static void draw_raised_bevel(int x1, int y1, int x2, int y2)
{
    draw_segment(x1, y2, x1, y1, C_WHITE);
    draw_segment(x1, y1, x2, y1, C_WHITE);
    draw_segment(x2, y1, x2, y2, C_DKGREY);
    draw_segment(x2, y2, x1, y2, C_DKGREY);
    plot(x2, y1, C_GREY);
    plot(x1, y2, C_GREY);
}

static void draw_window_frame(void)
{
    const int x1 = 100, y1 = 100, x2 = 539, y2 = 379;
    fill_rect(x1 + 2, y1 + 2, x2 - 2, y1 + 20, C_BLUE);
    fill_rect(x1 + 2, y1 + 22, x2 - 2, y2 - 2, C_GREY);
    frame_rect(x1, y1, x2, y2, C_BLACK);
    frame_rect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, C_WHITE);
    draw_segment(x1 + 2, y1 + 21, x2 - 2, y1 + 21, C_WHITE);

    // The close box's place, in the look of a label; the program draws the
    // box itself over it.
    frame_rect(103, 103, 119, 119, C_BLACK);
    fill_rect(105, 105, 117, 117, C_GREY);
    draw_raised_bevel(104, 104, 118, 118);
}

// ---- the pictures -------------------------------------------------------------

static Point pt(float x, float y)
{
    return Point{x, y};
}

static void draw_floppy(int x, int y, int s, int body, int light)
{
    Point shape[5] = {pt(x, y), pt(x + s - 8, y), pt(x + s, y + 8), pt(x + s, y + s), pt(x, y + s)};
    fill_polygon(shape, 5, body);
    draw_segment(x + 1, y + 1, x + s - 9, y + 1, light);
    draw_segment(x + 1, y + 1, x + 1, y + s - 1, light);
    // metal shutter with its window
    int sx1 = x + 14, sx2 = x + s - 12;
    fill_rect(sx1, y, sx2, y + 21, C_GREY);
    draw_segment(sx1, y, sx1, y + 21, C_WHITE);
    draw_segment(sx1, y + 21, sx2, y + 21, C_DKGREY);
    draw_segment(sx2, y, sx2, y + 21, C_DKGREY);
    fill_rect(sx2 - 13, y + 4, sx2 - 5, y + 17, C_BLACK);
    // the label with writing
    fill_rect(x + 8, y + 29, x + s - 8, y + s - 1, C_WHITE);
    fill_rect(x + 8, y + 29, x + s - 8, y + 31, C_RED);
    draw_segment(x + 8, y + 28, x + s - 8, y + 28, C_BLACK);
    draw_segment(x + 7, y + 28, x + 7, y + s - 1, C_BLACK);
    draw_segment(x + s - 7, y + 28, x + s - 7, y + s - 1, C_BLACK);
    for (int k = 0; k < 3; k++) {
        int ly = y + 37 + k * 7;
        if (ly > y + s - 4)
            break;
        int len = (k == 1) ? s - 30 : s - 24;
        draw_segment(x + 12, ly, x + 12 + len, ly, C_LTBLUE);
    }
    // write-protect hole
    fill_rect(x + 3, y + s - 6, x + 5, y + s - 4, C_BLACK);
    // outline
    for (int i = 0; i < 5; i++)
        draw_segment((int)shape[i].x, (int)shape[i].y, (int)shape[(i + 1) % 5].x,
                     (int)shape[(i + 1) % 5].y, C_BLACK);
    draw_segment(x + s, y + 8, x + s, y + s, C_BLACK);
    draw_segment(x, y + s, x + s, y + s, C_BLACK);
}

static void draw_choose_game_picture(const MenuButton& b)
{
    int cx = (b.x1 + b.x2) / 2, top = picture_top(b);
    // a shadow, a disk behind, and the disk in front
    Point shadow[5] = {pt(cx - 24, top + 20), pt(cx + 34, top + 20), pt(cx + 42, top + 28),
                       pt(cx + 42, top + 86), pt(cx - 24, top + 86)};
    fill_polygon(shadow, 5, C_DKGREY);
    draw_floppy(cx - 50, top + 4, 62, C_DKRED, C_RED);
    draw_floppy(cx - 28, top + 18, 64, C_BLUE, C_LTBLUE);
}

static void draw_coin_stack(int cx, int base, int count)
{
    const float rx = 15, ry = 5;
    for (int i = 0; i < count; i++) {
        int y = base - i * 5;
        fill_ellipse((float)cx, (float)y + 4, rx, ry, C_BROWN);
        fill_rect(cx - 15, y, cx + 14, y + 4, C_BROWN);
        // a groove between this coin and the one below
        for (int x = cx - 15; x <= cx + 14; x++) {
            float t = (x + 0.5f - cx) / rx;
            int gy = (int)std::floor(y + 4 + ry * std::sqrt(std::fmax(0.0f, 1 - t * t)));
            plot(x, gy, C_BLACK);
        }
        plot(cx - 9 + (i * 7) % 18, y + 6, C_YELLOW);
        fill_ellipse((float)cx, (float)y, rx, ry, C_YELLOW);
    }
    int y = base - (count - 1) * 5;
    draw_ellipse_outline((float)cx, (float)y, rx, ry, C_BROWN);
    draw_ellipse_outline((float)cx, (float)y, rx - 5, ry - 2, C_BROWN);
    draw_segment(cx - 8, y - 3, cx - 3, y - 4, C_WHITE);
}

static void draw_bank_note(float cx, float cy, float angle)
{
    const float w = 36, h = 18;
    float c = std::cos(angle), s = std::sin(angle);
    Point corners[4];
    const float ux[4] = {-w, w, w, -w}, uy[4] = {-h, -h, h, h};
    for (int i = 0; i < 4; i++)
        corners[i] = pt(cx + ux[i] * c - uy[i] * s, cy + ux[i] * s + uy[i] * c);
    draw_polygon(corners, 4, C_LTGREEN, C_BLACK);
    Point inner[4];
    for (int i = 0; i < 4; i++)
        inner[i] = pt(cx + (ux[i] - (ux[i] > 0 ? 4 : -4)) * c - (uy[i] - (uy[i] > 0 ? 4 : -4)) * s,
                      cy + (ux[i] - (ux[i] > 0 ? 4 : -4)) * s + (uy[i] - (uy[i] > 0 ? 4 : -4)) * c);
    for (int i = 0; i < 4; i++)
        draw_segment((int)inner[i].x, (int)inner[i].y, (int)inner[(i + 1) % 4].x,
                     (int)inner[(i + 1) % 4].y, C_DKGREEN);
    fill_ellipse(cx, cy, 9, 9, C_DKGREEN);
    fill_ellipse(cx, cy, 6, 6, C_LTGREEN);
    fill_ellipse(cx, cy, 3, 3, C_DKGREEN);
}

static void draw_funds_picture(const MenuButton& b)
{
    int cx = (b.x1 + b.x2) / 2, top = picture_top(b);
    draw_bank_note((float)cx + 8, (float)top + 30, -0.30f);
    draw_bank_note((float)cx - 6, (float)top + 40, -0.10f);
    draw_coin_stack(cx - 30, top + 78, 6);
    draw_coin_stack(cx + 2, top + 84, 9);
    draw_coin_stack(cx + 32, top + 80, 4);
    outline_region(b.x1 + 3, top - 2, b.x2 - 3, b.y2 - 3, C_GREY, C_BLACK);
}

static void draw_quit_picture(const MenuButton& b)
{
    int cx = (b.x1 + b.x2) / 2, top = picture_top(b);
    int dx1 = cx - 22, dx2 = cx + 14, dy1 = top + 6, dy2 = top + 88;
    // the wall around the doorway, the light outside
    fill_rect(dx1 - 5, dy1 - 5, dx2 + 5, dy2, C_DKGREY);
    fill_rect(dx1 - 4, dy1 - 4, dx2 + 4, dy1 - 4, C_GREY);
    fill_rect(dx1, dy1, dx2, dy2, C_YELLOW);
    fill_rect(dx1, dy2 - 14, dx2, dy2, C_LTGREEN);
    for (int i = 0; i < 5; i++)
        draw_segment(dx1 + 2 + i * 7, dy1 + 2, dx1 + 2 + i * 7 + 10, dy2 - 16, C_WHITE);
    fill_rect(dx1, dy1, dx2, dy1 + 2, C_BLACK);
    // the door, swung open towards us on its left hinge
    Point door[4] = {pt(dx1, dy1), pt(dx1 - 22, dy1 - 8), pt(dx1 - 22, dy2 + 8), pt(dx1, dy2)};
    draw_polygon(door, 4, C_BROWN, C_BLACK);
    Point panel1[4] = {pt(dx1 - 5, dy1 + 6), pt(dx1 - 17, dy1 + 2), pt(dx1 - 17, dy1 + 34), pt(dx1 - 5, dy1 + 36)};
    Point panel2[4] = {pt(dx1 - 5, dy1 + 44), pt(dx1 - 17, dy1 + 44), pt(dx1 - 17, dy2 + 1), pt(dx1 - 5, dy2 - 5)};
    draw_polygon(panel1, 4, C_DKRED, C_BLACK);
    draw_polygon(panel2, 4, C_DKRED, C_BLACK);
    fill_rect(dx1 - 20, dy1 + 38, dx1 - 18, dy1 + 42, C_YELLOW);
    // the way out
    int ay = top + 52;
    Point arrow[7] = {pt(cx - 4, ay - 6), pt(cx + 28, ay - 6), pt(cx + 28, ay - 17), pt(cx + 52, ay),
                      pt(cx + 28, ay + 17), pt(cx + 28, ay + 6), pt(cx - 4, ay + 6)};
    Point arrow_shadow[7];
    for (int i = 0; i < 7; i++)
        arrow_shadow[i] = pt(arrow[i].x + 3, arrow[i].y + 3);
    fill_polygon(arrow_shadow, 7, C_DKRED);
    draw_polygon(arrow, 7, C_RED, C_BLACK);
    outline_region(b.x1 + 3, top - 2, b.x2 - 3, b.y2 - 3, C_GREY, C_BLACK);
}

static void draw_soldier_picture(const MenuButton& b)
{
    int cx = (b.x1 + b.x2) / 2, top = picture_top(b);
    int bottom = b.y2 - 3;
    // shoulders and chest armour
    Point torso[6] = {pt(cx - 52, bottom), pt(cx - 48, top + 66), pt(cx - 20, top + 52),
                      pt(cx + 20, top + 52), pt(cx + 48, top + 66), pt(cx + 52, bottom)};
    fill_polygon(torso, 6, C_DKGREEN);
    fill_ellipse((float)cx - 38, (float)top + 68, 16, 10, C_LTGREEN);
    fill_ellipse((float)cx + 38, (float)top + 68, 16, 10, C_DKGREEN);
    draw_ellipse_outline((float)cx - 38, (float)top + 68, 16, 10, C_BLACK);
    draw_ellipse_outline((float)cx + 38, (float)top + 68, 16, 10, C_BLACK);
    Point plate[4] = {pt(cx - 18, top + 62), pt(cx + 18, top + 62), pt(cx + 22, bottom),
                      pt(cx - 22, bottom)};
    draw_polygon(plate, 4, C_DKGREY, C_BLACK);
    draw_segment(cx - 16, top + 72, cx + 16, top + 72, C_GREY);
    draw_segment(cx - 17, top + 82, cx + 17, top + 82, C_GREY);
    draw_segment(cx - 18, top + 92, cx + 18, top + 92, C_GREY);
    // collar, helmet and visor
    fill_rect(cx - 12, top + 44, cx + 12, top + 58, C_DKGREY);
    fill_ellipse((float)cx, (float)top + 26, 25, 27, C_DKGREEN);
    fill_ellipse_part((float)cx - 5, (float)top + 20, 16, 18, (float)top, (float)top + 14, C_LTGREEN);
    Point visor[6] = {pt(cx - 21, top + 22), pt(cx + 21, top + 22), pt(cx + 19, top + 36),
                      pt(cx + 8, top + 40), pt(cx - 8, top + 40), pt(cx - 19, top + 36)};
    draw_polygon(visor, 6, C_BLUE, C_BLACK);
    Point glint[4] = {pt(cx - 16, top + 25), pt(cx + 4, top + 25), pt(cx - 4, top + 36), pt(cx - 12, top + 36)};
    fill_polygon(glint, 4, C_LTCYAN);
    draw_segment(cx - 14, top + 26, cx - 9, top + 26, C_WHITE);
    draw_segment(cx + 10, top + 26, cx + 16, top + 26, C_LTBLUE);
    fill_rect(cx - 10, top + 43, cx + 10, top + 46, C_DKGREY);
    outline_region(b.x1 + 3, top - 2, b.x2 - 3, b.y2 - 3, C_GREY, C_BLACK);
    // the helmet's rim over the visor
    draw_segment(cx - 23, top + 21, cx + 23, top + 21, C_BLACK);
    // the rifle across the chest: stock, receiver, magazine, barrel
    Axis ax = make_axis((float)cx - 48, (float)bottom - 8, -0.52f);
    Point stock[4] = {axis_point(ax, 0, -4), axis_point(ax, 20, -3), axis_point(ax, 20, 3), axis_point(ax, 0, 5)};
    Point receiver[4] = {axis_point(ax, 20, -3.5f), axis_point(ax, 64, -3.5f), axis_point(ax, 64, 2.5f),
                         axis_point(ax, 20, 2.5f)};
    Point magazine[4] = {axis_point(ax, 38, 2), axis_point(ax, 45, 2), axis_point(ax, 47, 10), axis_point(ax, 40, 10)};
    Point barrel[4] = {axis_point(ax, 64, -1.5f), axis_point(ax, 98, -1.5f), axis_point(ax, 98, 1),
                       axis_point(ax, 64, 1)};
    draw_polygon(magazine, 4, C_DKGREY, C_BLACK);
    draw_polygon(stock, 4, C_BROWN, C_BLACK);
    draw_polygon(barrel, 4, C_DKGREY, C_BLACK);
    draw_polygon(receiver, 4, C_DKGREY, C_BLACK);
    Point a1 = axis_point(ax, 22, -2), a2 = axis_point(ax, 62, -2);
    draw_segment((int)a1.x, (int)a1.y, (int)a2.x, (int)a2.y, C_GREY);
}

static void draw_bases_picture(const MenuButton& b)
{
    int cx = (b.x1 + b.x2) / 2, top = picture_top(b);
    int ground = b.y2 - 20;
    // the ground
    Point land[4] = {pt(cx - 60, ground), pt(cx + 60, ground), pt(cx + 64, b.y2 - 6), pt(cx - 64, b.y2 - 6)};
    fill_polygon(land, 4, C_DKGREEN);
    draw_segment(cx - 59, ground, cx + 59, ground, C_LTGREEN);
    for (int i = 0; i < 9; i++)
        plot(cx - 50 + i * 12 + (i & 1) * 4, ground + 4 + (i % 3) * 3, C_LTGREEN);
    // the hangar, with the radar mast on its roof
    int hx1 = cx - 58, hx2 = cx - 18;
    fill_rect(hx1, ground - 28, hx2, ground - 1, C_DKGREY);
    fill_rect(hx1 - 2, ground - 32, hx2 + 2, ground - 28, C_WHITE);
    fill_rect(hx1 + 8, ground - 20, hx2 - 8, ground - 1, C_BLACK);
    for (int y = ground - 18; y < ground - 1; y += 3)
        draw_segment(hx1 + 9, y, hx2 - 9, y, C_DKGREY);
    fill_rect(hx1 + 2, ground - 24, hx1 + 5, ground - 21, C_YELLOW);
    fill_rect(hx2 - 5, ground - 24, hx2 - 2, ground - 21, C_YELLOW);
    int mx = hx1 + 16;
    fill_rect(mx - 1, ground - 48, mx + 2, ground - 33, C_DKGREY);
    draw_segment(mx - 1, ground - 48, mx - 1, ground - 33, C_WHITE);
    float dish_x = (float)mx + 2, dish_y = (float)ground - 54;
    fill_tilted_ellipse(dish_x, dish_y, 17, 7, -0.65f, 0, 6.2831853f, C_WHITE);
    fill_tilted_ellipse(dish_x + 1.5f, dish_y + 1.2f, 13, 4, -0.65f, 0, 6.2831853f, C_DKGREY);
    draw_thick_segment(dish_x, dish_y, dish_x + 8, dish_y - 10, 0.8f, C_BLACK);
    fill_rect((int)dish_x + 7, (int)dish_y - 12, (int)dish_x + 9, (int)dish_y - 10, C_RED);
    outline_region(b.x1 + 3, top - 2, b.x2 - 3, b.y2 - 3, C_GREY, C_BLACK);

    // radar waves going out from the dish
    for (int k = 0; k < 3; k++) {
        float r = 9 + k * 6.0f;
        for (int a = 0; a <= 24; a++) {
            float t = -1.25f + a * 0.04f;
            plot((int)(dish_x + 9 + r * std::cos(t)), (int)(dish_y - 11 + r * std::sin(t)), C_BLUE);
        }
    }

    // the dome: white, shaded away from the light, with panel seams
    float dx = (float)cx + 24, r = 33;
    for (int y = ground - (int)r - 1; y < ground; y++)
        for (int x = (int)(dx - r) - 1; x <= (int)(dx + r) + 1; x++) {
            float ux = (x + 0.5f - dx) / r, uy = (y + 0.5f - ground) / r;
            float d = ux * ux + uy * uy;
            if (d > 1)
                continue;
            float uz = std::sqrt(1 - d);
            float light = -ux * 0.55f - uy * 0.45f + uz * 0.70f;
            int colour = C_WHITE;
            if (light < 0.25f)
                colour = C_DKGREY;
            else if (light < 0.62f)
                colour = C_GREY;
            // outline: a neighbour outside the dome
            float ox = (x + 1.5f - dx) / r, oxl = (x - 0.5f - dx) / r, oy = (y - 0.5f - ground) / r;
            if (ox * ox + uy * uy > 1 || oxl * oxl + uy * uy > 1 || ux * ux + oy * oy > 1)
                colour = C_BLACK;
            plot(x, y, colour);
        }
    for (int y = ground - (int)r + 3; y < ground; y++) {
        float uy = (ground - (y + 0.5f)) / r;
        float half = r * std::sqrt(std::fmax(0.0f, 1 - uy * uy));
        plot((int)(dx - half * 0.45f), y, C_DKGREY);
        plot((int)(dx + half * 0.45f), y, C_DKGREY);
    }
    for (int k = 1; k <= 2; k++) {
        float uy = 0.33f * (float)k;
        float half = r * std::sqrt(1 - uy * uy);
        draw_segment((int)(dx - half) + 1, ground - (int)(r * uy), (int)(dx + half) - 1, ground - (int)(r * uy),
                     C_DKGREY);
    }
    draw_segment((int)(dx - r), ground, (int)(dx + r), ground, C_BLACK);
    fill_rect((int)dx - 6, ground - 9, (int)dx + 6, ground - 1, C_BLACK);
    fill_rect((int)dx - 4, ground - 7, (int)dx + 4, ground - 1, C_LTCYAN);
}

// A crate seen from the front, its top and its right side: front square at
// (x, y) of size s, depth d.
static void draw_crate(int x, int y, int s, int d, int front, int board, int top, int side)
{
    Point top_face[4] = {pt(x, y), pt(x + d, y - d), pt(x + s + d, y - d), pt(x + s, y)};
    Point side_face[4] = {pt(x + s, y), pt(x + s + d, y - d), pt(x + s + d, y + s - d), pt(x + s, y + s)};
    fill_polygon(top_face, 4, top);
    fill_polygon(side_face, 4, side);
    fill_rect(x, y, x + s - 1, y + s - 1, front);
    // boards round the front and a brace across it
    fill_rect(x, y, x + s - 1, y + 3, board);
    fill_rect(x, y + s - 4, x + s - 1, y + s - 1, board);
    fill_rect(x, y, x + 3, y + s - 1, board);
    fill_rect(x + s - 4, y, x + s - 1, y + s - 1, board);
    draw_thick_segment((float)x + 4, (float)y + s - 4, (float)x + s - 4, (float)y + 4, 2.0f, board);
    frame_rect(x + 4, y + 4, x + s - 5, y + s - 5, C_BLACK);
    frame_rect(x, y, x + s - 1, y + s - 1, C_BLACK);
    // planks of the top
    for (int k = 1; k < 3; k++) {
        int o = k * d / 3;
        draw_segment(x + o, y - o, x + s + o - 1, y - o, C_BLACK);
    }
    for (int i = 0; i < 4; i++)
        draw_segment((int)top_face[i].x, (int)top_face[i].y, (int)top_face[(i + 1) % 4].x,
                     (int)top_face[(i + 1) % 4].y, C_BLACK);
    for (int i = 0; i < 4; i++)
        draw_segment((int)side_face[i].x, (int)side_face[i].y, (int)side_face[(i + 1) % 4].x,
                     (int)side_face[(i + 1) % 4].y, C_BLACK);
    // nails
    plot(x + 1, y + 1, C_BLACK);
    plot(x + s - 2, y + 1, C_BLACK);
    plot(x + 1, y + s - 2, C_BLACK);
    plot(x + s - 2, y + s - 2, C_BLACK);
}

static void draw_stores_picture(const MenuButton& b)
{
    int cx = (b.x1 + b.x2) / 2, top = picture_top(b);
    int floor_y = b.y2 - 8;
    fill_rect(cx - 58, floor_y - 2, cx + 58, floor_y + 1, C_DKGREY);
    draw_crate(cx - 54, floor_y - 40, 40, 10, C_BROWN, C_YELLOW, C_YELLOW, C_DKRED);
    draw_crate(cx - 12, floor_y - 40, 40, 10, C_BROWN, C_YELLOW, C_YELLOW, C_DKRED);
    draw_crate(cx - 34, floor_y - 84, 40, 10, C_DKGREEN, C_LTGREEN, C_LTGREEN, C_DKGREY);
    // a stencilled mark on the green one
    Point mark[3] = {pt(cx - 14, floor_y - 76), pt(cx - 4, floor_y - 56), pt(cx - 24, floor_y - 56)};
    draw_polygon(mark, 3, C_WHITE, -1);
    outline_region(b.x1 + 3, top - 2, b.x2 - 3, b.y2 - 3, C_GREY, C_BLACK);
}

void draw_menu_window(void)
{
    draw_window_frame();
    for (int i = 0; i < 6; i++) {
        const MenuButton& b = menu_buttons[i];
        frame_rect(b.x1, b.y1, b.x2, b.y2, C_BLACK);
        fill_rect(b.x1 + 2, b.y1 + 2, b.x2 - 2, b.y2 - 2, C_GREY);
    }
    draw_choose_game_picture(menu_buttons[0]);
    draw_funds_picture(menu_buttons[1]);
    draw_quit_picture(menu_buttons[2]);
    draw_soldier_picture(menu_buttons[3]);
    draw_bases_picture(menu_buttons[4]);
    draw_stores_picture(menu_buttons[5]);
    // The bevels last, so that no picture reaches over them.
    for (int i = 0; i < 6; i++) {
        const MenuButton& b = menu_buttons[i];
        frame_rect(b.x1, b.y1, b.x2, b.y2, C_BLACK);
        draw_raised_bevel(b.x1 + 1, b.y1 + 1, b.x2 - 1, b.y2 - 1);
    }
}
