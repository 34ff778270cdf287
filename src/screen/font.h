// The bitmap font TRAZO.FNT and text output: measuring, drawing with the
// pointer hidden, drawing bare, and XOR text.
#pragma once

#include <cstdint>

// 1 left (the text starts at x), 2 centred, 3 right; any other value acts as 1.
extern int16_t text_align;
// Pen advance of a TAB, and downward advance of a CR.
extern int16_t tab_step;
extern int16_t line_step;

// The whole font file. Start-up allocates it with the size of the font
// member before calling load_font; it lives until the program ends.
extern uint8_t* font_buffer;
extern uint32_t font_buffer_size;

// 0 loaded; -1 the member cannot be opened or is not a valid font.
int16_t load_font(const char* name);
// Width in pixels of the widest LF-separated line.
int16_t text_width(const char* text);
void draw_text(const char* text, int16_t x, int16_t y, int16_t colour);
// draw_text with its right edge at right; text_align stays as it was.
void draw_text_right(const char* text, int16_t right, int16_t y, int16_t colour);
void draw_text_bare(const char* text, int16_t x, int16_t y, int16_t colour);
void xor_text(const char* text, int16_t x, int16_t y, int16_t colour);
