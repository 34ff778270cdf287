// Immediate-mode widgets: bevelled labels and buttons, picture buttons,
// titled panels, value boxes, a vertical scroll bar and the message box.
// Colours in fixed roles: 0 outline and text, 7 face, 15 light edge and
// value-box background, 8 dark edge, 1 title bar.
#pragma once

#include <cstdint>

#include "screen/regions.h"

// Every window of the editors, and the close box in its title bar with its
// text. A completed click on the close box ends the program wherever it is.
inline constexpr Rect WINDOW_RECT = {100, 100, 539, 379};
inline constexpr Rect CLOSE_BOX_RECT = {103, 103, 119, 119};
extern const char close_box_text[2];

// The close box as a label at CLOSE_BOX_RECT.
void draw_close_box(void);
// A titled panel over the whole of WINDOW_RECT.
int16_t draw_window(const char* title);

void draw_raised_edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_sunken_edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// 0, or -1 when the text does not fit (frame drawn, text not).
int16_t draw_label(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// 1, or 0 when the text does not fit; the pointer is not hidden.
int16_t draw_label_bare(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t draw_button_up(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t draw_button_down(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void press_picture(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void release_picture(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Press tracking, called once the mouse button has gone down on the button:
// Waits until the mouse button is let go. The light poll runs meanwhile, so
// the arrow keys still move the pointer and the window's close button ends
// the program; Ctrl held does not count as the button here.
void wait_for_release(void);
// 1 released inside, 0 released outside. track_button keeps the light poll
// running meanwhile; track_picture_button does not poll, but the window's
// close button ends the program there too.
int16_t track_button(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t track_picture_button(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// 0, or -1 when the title does not fit.
int16_t draw_titled_panel(const char* title, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_text_box(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_number_box(int16_t value, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// draw_number_box with the number centred (text_align 2 while it draws,
// then put back).
void draw_centred_number_box(int16_t value, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The same for the low 8 bits of value.
void draw_byte_box(int16_t value, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_vscrollbar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t position, int16_t length);
// A button of a modal box: its label's rectangle, and the rectangle (both
// edges included) in which a press starts its tracking.
struct BoxButton {
    const char* text;
    int16_t x1, y1, x2, y2;
    int16_t press_x1, press_y1, press_x2, press_y2;
};
// Draws the buttons' labels, then runs poll_events until one of them is
// clicked (tracked with track_button and released inside): its index. The
// buttons are tried in their order.
int16_t wait_for_box_button(const BoxButton* buttons, int16_t count);
// The OK button of the message box and the about box: the label
// (295, 260)-(345, 280), pressed strictly inside it.
BoxButton ok_box_button(const char* text);
// Returns when the button is clicked.
void message_box(const char* title, const char* text, const char* button);
