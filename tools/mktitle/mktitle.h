// mktitle: draws the title picture KORVADEN.PCX (640 x 429, 16 colours).
//
// Everything is drawn on a 640 x 480 canvas in screen coordinates, the way
// the program shows it; the picture is rows 28 to 456 of that canvas.
#pragma once

#include <cstdint>

inline constexpr int CANVAS_WIDTH = 640;
inline constexpr int CANVAS_HEIGHT = 480;
inline constexpr int PICTURE_TOP = 28;      // screen row of the picture's first row
inline constexpr int PICTURE_HEIGHT = 429;  // rows 28 to 456

// Colours with a fixed role in the program's widgets.
enum {
    C_BLACK = 0, C_BLUE = 1, C_DKGREEN = 2, C_TEAL = 3, C_DKRED = 4,
    C_PURPLE = 5, C_BROWN = 6, C_GREY = 7, C_DKGREY = 8, C_LTBLUE = 9,
    C_LTGREEN = 10, C_LTCYAN = 11, C_RED = 12, C_PINK = 13, C_YELLOW = 14,
    C_WHITE = 15
};

// The canvas: one palette index a pixel.
extern uint8_t canvas[CANVAS_HEIGHT][CANVAS_WIDTH];

struct Point {
    float x;
    float y;
};

// A frame of reference for shapes drawn at an angle: origin and the unit
// vector "forward"; "side" is forward turned a quarter to the right.
struct Axis {
    float ox, oy;
    float fx, fy;
};
Axis make_axis(float ox, float oy, float angle);
// The point `forward` along and `side` across the axis.
Point axis_point(const Axis& axis, float forward, float side);

// ---- canvas.cpp: primitives, all clipped to the canvas ---------------------
void clear_canvas(uint8_t colour);
void plot(int x, int y, int colour);
int pixel_at(int x, int y);
void fill_rect(int x1, int y1, int x2, int y2, int colour);
void frame_rect(int x1, int y1, int x2, int y2, int colour);
void draw_segment(int x1, int y1, int x2, int y2, int colour);
void draw_thick_segment(float x1, float y1, float x2, float y2, float half_width, int colour);
// Fills a polygon (even-odd rule) by pixel centres.
void fill_polygon(const Point* points, int count, int colour);
// Fills the polygon, then draws its edges in `outline` (-1: no edges).
void draw_polygon(const Point* points, int count, int colour, int outline);
void fill_ellipse(float cx, float cy, float rx, float ry, int colour);
void draw_ellipse_outline(float cx, float cy, float rx, float ry, int colour);
// Only the pixels of the ellipse whose centres lie between y_min and y_max.
void fill_ellipse_part(float cx, float cy, float rx, float ry, float y_min, float y_max, int colour);
// The part of a tilted ellipse between the angles t1 and t2 (radians, a
// whole turn for all of it), closed by the chord between its ends.
void fill_tilted_ellipse(float cx, float cy, float rx, float ry, float tilt, float t1, float t2, int colour);
// Outlines shapes drawn on a plain face: within the rectangle, every pixel
// of colour `face` next to a pixel of another colour (other than `outline`)
// becomes `outline`.
void outline_region(int x1, int y1, int x2, int y2, int face, int outline);

// ---- noise.cpp: deterministic pseudo-random numbers and value noise ---------
void seed_noise(uint32_t seed);
uint32_t next_noise(void);
// A float in [0, 1).
float random_unit(void);
// Smooth value noise in [0, 1] at (x, y), from a fixed lattice of `seed`.
float value_noise(float x, float y, uint32_t seed);
// Sum of octaves of value_noise, in [0, 1].
float fractal_noise(float x, float y, int octaves, uint32_t seed);

// ---- backdrop.cpp: everything around the menu window ------------------------
void draw_backdrop(void);

// ---- menu_window.cpp: the menu window, its buttons and their pictures --------
void draw_menu_window(void);

// ---- pcx.cpp -----------------------------------------------------------------
// Encodes canvas rows PICTURE_TOP to PICTURE_TOP + PICTURE_HEIGHT - 1 as a
// 4-plane PCX file into `out` (at most `capacity` bytes); returns the length,
// or 0 when it does not fit.
long encode_pcx(const uint8_t palette_rgb[48], uint8_t* out, long capacity);

// ---- preview.cpp ---------------------------------------------------------------
// Draws what the program adds over the picture (top bar, labels, close box,
// status line) onto the canvas, with English sample texts. `font_path` is a
// TRAZO.FNT to draw them with, or null for a built-in stand-in.
void draw_preview_overlay(const char* font_path);
