// The screen: the planar 640 x 480 x 16 screen model, the clip rectangle,
// the drawing primitives, the two block copies, the mode switch, the
// retrace wait and the palette.
#pragma once

#include <cstdint>

// Screen state. All six are 0 until a mode is set. The clip rectangle is
// public: callers narrow it around a group of drawing calls and restore it
// to (0, 0, screen_width - 1, screen_height - 1) afterwards; clip_y2 may be
// raised up to 818 to reach the save area.
extern int16_t screen_width;
extern int16_t screen_height;
extern int16_t clip_x1;
extern int16_t clip_y1;
extern int16_t clip_x2;
extern int16_t clip_y2;

// Edge masks of a span by x mod 8 (also used by the block copies).
extern const uint8_t left_edge_mask[8];
extern const uint8_t right_edge_mask[8];

void put_pixel(int16_t x, int16_t y, int16_t colour);
int16_t read_pixel(int16_t x, int16_t y);
void xor_pixel(int16_t x, int16_t y, int16_t colour);
void draw_hline(int16_t x1, int16_t x2, int16_t y, int16_t colour);
void draw_vline(int16_t x, int16_t y1, int16_t y2, int16_t colour);
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void draw_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void fill_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
// A 32-pixel-wide planar picture of `rows` rows, 16 bytes a row (4 bytes of
// each plane in turn). Drawn whole or not at all, on the byte column x / 8.
void draw_icon32(const uint8_t* image, int16_t x, int16_t y, int16_t rows);
// Block copies: 0 copied; 1 destination outside the clip rectangle;
// 2 source out of range; 3 source equals destination.
int16_t copy_block(int16_t sx, int16_t sy, int16_t dx, int16_t dy, int16_t width, int16_t height);
int16_t copy_block_aligned(int16_t sx, int16_t sy, int16_t dx, int16_t dy, int16_t width, int16_t height);

// 0 success, 1 failure.
int16_t set_video_mode(int16_t mode);
void set_text_mode(void);
void wait_vertical_retrace(void);
void set_palette_entry(int16_t index, int16_t red, int16_t green, int16_t blue);
void set_palette16(const uint8_t* table);
