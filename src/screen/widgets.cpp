// Immediate-mode widgets. Each one draws its shapes in a fixed order (the
// order matters where they overlap) and keeps nothing between calls; the
// caller owns every rectangle, text and state.
#include "screen/widgets.h"

#include <cstdio>

#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/video.h"

const char close_box_text[2] = {(char)0xBA, 0};

void draw_close_box(void) {
    draw_label(close_box_text, CLOSE_BOX_RECT.x1, CLOSE_BOX_RECT.y1, CLOSE_BOX_RECT.x2, CLOSE_BOX_RECT.y2);
}

int16_t draw_window(const char* title) {
    return draw_titled_panel(title, WINDOW_RECT.x1, WINDOW_RECT.y1, WINDOW_RECT.x2, WINDOW_RECT.y2);
}

namespace {

enum {
    OUTLINE = 0, TEXT = 0, TITLE_BAR = 1, DARK_EDGE = 8, FACE = 7, LIGHT_EDGE = 15,
    BOX_BACKGROUND = 15, TITLE_TEXT = 15
};

void order(int16_t* a, int16_t* b) {
    if (*a > *b) {
        int16_t t = *a;
        *a = *b;
        *b = t;
    }
}

// The same as order, comparing the coordinates as unsigned 16-bit values.
void order_unsigned(int16_t* a, int16_t* b) {
    if ((uint16_t)*a > (uint16_t)*b) {
        int16_t t = *a;
        *a = *b;
        *b = t;
    }
}

// Left edge of a text of width w centred between x1 and x2.
int16_t centred_x(int16_t x1, int16_t x2, int16_t w) {
    return (int16_t)((x1 + x2) / 2 - w / 2);
}

int16_t label_text_y(int16_t y1, int16_t y2) {
    return (int16_t)((y1 + y2) / 2 - 7);
}

// Light top and left, dark bottom and right, the two far corners in the face
// colour. The pointer is the caller's business.
void raised_edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_line(x1, y2, x1, y1, LIGHT_EDGE);
    draw_line(x1, y1, x2, y1, LIGHT_EDGE);
    draw_line(x2, y1, x2, y2, DARK_EDGE);
    draw_line(x2, y2, x1, y2, DARK_EDGE);
    put_pixel(x2, y1, FACE);
    put_pixel(x1, y2, FACE);
}

// Outline, face two pixels in, raised edges one pixel in.
void label_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_frame(x1, y1, x2, y2, OUTLINE);
    fill_box((int16_t)(x1 + 2), (int16_t)(y1 + 2), (int16_t)(x2 - 2), (int16_t)(y2 - 2), FACE);
}

}  // namespace

void draw_raised_edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    hide_pointer();
    raised_edges(x1, y1, x2, y2);
    show_pointer();
}

void draw_sunken_edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    hide_pointer();
    draw_line(x2, y1, x2, y2, FACE);
    draw_line(x2, y2, x1, y2, FACE);
    draw_line(x1, y2, x1, y1, DARK_EDGE);
    draw_line(x1, y1, x2, y1, DARK_EDGE);
    show_pointer();
}

int16_t draw_label(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    order(&x1, &x2);
    order(&y1, &y2);
    hide_pointer();
    label_frame(x1, y1, x2, y2);
    show_pointer();
    draw_raised_edges((int16_t)(x1 + 1), (int16_t)(y1 + 1), (int16_t)(x2 - 1), (int16_t)(y2 - 1));
    int16_t w = text_width(text);
    if (x2 - x1 - 6 < w) return -1;
    draw_text(text, centred_x(x1, x2, w), label_text_y(y1, y2), TEXT);
    return 0;
}

int16_t draw_label_bare(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    order_unsigned(&x1, &x2);
    order_unsigned(&y1, &y2);
    label_frame(x1, y1, x2, y2);
    raised_edges((int16_t)(x1 + 1), (int16_t)(y1 + 1), (int16_t)(x2 - 1), (int16_t)(y2 - 1));
    int16_t w = text_width(text);
    if ((uint16_t)(x2 - x1 - 6) < (uint16_t)w) return 0;
    clip_x2 = (int16_t)(x2 - 2);
    draw_text_bare(text, centred_x(x1, x2, w), label_text_y(y1, y2), TEXT);
    clip_x2 = (int16_t)(screen_width - 1);
    return 1;
}

int16_t draw_button_up(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    order(&x1, &x2);
    order(&y1, &y2);
    hide_pointer();
    fill_box(x1, y1, x2, y2, FACE);
    raised_edges(x1, y1, x2, y2);
    show_pointer();
    int16_t w = text_width(text);
    if ((uint16_t)(x2 - x1 - 4) < (uint16_t)w) return -1;
    draw_text(text, centred_x(x1, x2, w), label_text_y(y1, y2), TEXT);
    return 0;
}

int16_t draw_button_down(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    order(&x1, &x2);
    order(&y1, &y2);
    hide_pointer();
    fill_box((int16_t)(x1 + 1), (int16_t)(y1 + 1), (int16_t)(x2 - 1), (int16_t)(y2 - 1), FACE);
    draw_line(x2, y1, x2, y2, FACE);
    draw_line(x2, y2, x1, y2, FACE);
    draw_line(x1, y2, x1, y1, DARK_EDGE);
    draw_line(x1, y1, x2, y1, DARK_EDGE);
    show_pointer();
    int16_t w = text_width(text);
    if ((uint16_t)(x2 - x1 - 4) < (uint16_t)w) return -1;
    // One pixel right and one lower than the raised look.
    draw_text(text, (int16_t)(centred_x(x1, x2, w) + 1), (int16_t)(label_text_y(y1, y2) + 1), TEXT);
    return 0;
}

// The pressed look of a picture area: its pixels move one right and one down
// under a dark top and left edge; release_picture moves them back.
void press_picture(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    hide_pointer();
    draw_line(x1, y2, x2, y2, FACE);
    draw_line(x2, y1, x2, y2, FACE);
    copy_block((int16_t)(x1 + 1), (int16_t)(y1 + 1), (int16_t)(x1 + 2), (int16_t)(y1 + 2),
               (int16_t)(x2 - x1 - 1), (int16_t)(y2 - y1 - 1));
    draw_line(x1, y2, x1, y1, DARK_EDGE);
    draw_line(x1, y1, x2, y1, DARK_EDGE);
    show_pointer();
}

void release_picture(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    hide_pointer();
    copy_block((int16_t)(x1 + 2), (int16_t)(y1 + 2), (int16_t)(x1 + 1), (int16_t)(y1 + 1),
               (int16_t)(x2 - x1 - 1), (int16_t)(y2 - y1 - 1));
    raised_edges(x1, y1, x2, y2);
    show_pointer();
}

// Press tracking. Called once the mouse button has gone down on the button;
// follows the pointer until every button is up. "Inside" is the whole
// rectangle with its outline; the looks are drawn one pixel inside it.
//
//   event                        pressed  drawn           then pressed
//   start                        -        pressed look    1
//   pointer leaves               1        raised look     0
//   pointer comes back           0        pressed look    1
//   still inside / still out     1 / 0    nothing         1 / 0
//   button up inside             1        raised look     1 (result 1)
//   button up outside            0        nothing more    0 (result 0)
//
// The last read is tested like every other, so a release outside has already
// drawn the raised look on its way out. Looks strictly alternate, which is
// what lets the picture variant move pixels and always move them back.
namespace {

enum PressLook { BUTTON_LOOK, PICTURE_LOOK };

void draw_press_look(PressLook look, const char* text, bool pressed, int16_t x1, int16_t y1, int16_t x2,
                     int16_t y2) {
    if (look == PICTURE_LOOK) {
        if (pressed) press_picture(x1, y1, x2, y2);
        else release_picture(x1, y1, x2, y2);
    } else {
        if (pressed) draw_button_down(text, x1, y1, x2, y2);
        else draw_button_up(text, x1, y1, x2, y2);
    }
}

int16_t track_press(PressLook look, const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    order(&x1, &x2);
    order(&y1, &y2);
    int16_t ix1 = (int16_t)(x1 + 1), iy1 = (int16_t)(y1 + 1);
    int16_t ix2 = (int16_t)(x2 - 1), iy2 = (int16_t)(y2 - 1);
    draw_press_look(look, text, true, ix1, iy1, ix2, iy2);
    int16_t pressed = 1;
    MouseState m;
    do {
        m = read_mouse();
        if (look == BUTTON_LOOK) {
            poll_events_light(&m.x, &m.y, &m.buttons);
        } else {
            end_on_close_button();  // no poll, but the window's close button still ends it
        }
        bool inside = x1 <= m.x && m.x <= x2 && y1 <= m.y && m.y <= y2;
        if (inside != (pressed == 1)) {
            pressed = inside ? 1 : 0;
            draw_press_look(look, text, inside, ix1, iy1, ix2, iy2);
        }
    } while (m.buttons != 0);
    if (pressed) draw_press_look(look, text, false, ix1, iy1, ix2, iy2);
    return pressed;
}

}  // namespace

void wait_for_release(void) {
    for (;;) {
        MouseState m = read_mouse();
        if (!m.buttons) return;
        uint16_t keys_press = 0;
        poll_events_light(&m.x, &m.y, &keys_press);
    }
}

int16_t track_button(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return track_press(BUTTON_LOOK, text, x1, y1, x2, y2);
}

int16_t track_picture_button(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return track_press(PICTURE_LOOK, "", x1, y1, x2, y2);
}

int16_t draw_titled_panel(const char* title, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    order(&x1, &x2);
    order(&y1, &y2);
    int16_t w = text_width(title);
    hide_pointer();
    fill_box((int16_t)(x1 + 2), (int16_t)(y1 + 2), (int16_t)(x2 - 2), (int16_t)(y1 + 20), TITLE_BAR);
    fill_box((int16_t)(x1 + 2), (int16_t)(y1 + 22), (int16_t)(x2 - 2), (int16_t)(y2 - 2), FACE);
    draw_frame(x1, y1, x2, y2, OUTLINE);
    draw_frame((int16_t)(x1 + 1), (int16_t)(y1 + 1), (int16_t)(x2 - 1), (int16_t)(y2 - 1), LIGHT_EDGE);
    draw_line((int16_t)(x1 + 2), (int16_t)(y1 + 21), (int16_t)(x2 - 2), (int16_t)(y1 + 21), LIGHT_EDGE);
    show_pointer();
    if (x2 - x1 - 6 < w) return -1;
    draw_text(title, centred_x(x1, x2, w), (int16_t)(y1 + 4), TITLE_TEXT);
    return 0;
}

void draw_text_box(const char* text, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    hide_pointer();
    draw_frame(x1, y1, x2, y2, OUTLINE);
    fill_box((int16_t)(x1 + 1), (int16_t)(y1 + 1), (int16_t)(x2 - 1), (int16_t)(y2 - 1), BOX_BACKGROUND);
    show_pointer();
    int16_t saved_x1 = clip_x1, saved_x2 = clip_x2, saved_y2 = clip_y2;
    if (clip_x1 < x1 + 2) clip_x1 = (int16_t)(x1 + 2);
    if (clip_x2 > x2 - 2) clip_x2 = (int16_t)(x2 - 2);
    if (clip_y2 > y2 - 2) clip_y2 = (int16_t)(y2 - 2);
    int16_t anchor;
    if (text_align == 2) {
        anchor = (int16_t)((x1 + x2) / 2);
    } else if (text_align == 3) {
        anchor = (int16_t)(x2 - 7);
    } else {
        anchor = (int16_t)(x1 + 7);
    }
    draw_text(text, anchor, (int16_t)(y1 + 3), TEXT);
    clip_x1 = saved_x1;
    clip_x2 = saved_x2;
    clip_y2 = saved_y2;
}

void draw_number_box(int16_t value, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    char digits[8];
    snprintf(digits, sizeof digits, "%d", value);
    draw_text_box(digits, x1, y1, x2, y2);
}

void draw_centred_number_box(int16_t value, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int16_t saved = text_align;
    text_align = 2;
    draw_number_box(value, x1, y1, x2, y2);
    text_align = saved;
}

void draw_byte_box(int16_t value, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_centred_number_box((int16_t)(value & 255), x1, y1, x2, y2);
}

void draw_vscrollbar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t position, int16_t length) {
    static const char up_arrow[2] = {(char)248, 0};
    static const char down_arrow[2] = {(char)249, 0};
    order(&x1, &x2);
    if (x2 - x1 < 10) x2 = (int16_t)(x1 + 10);
    order(&y1, &y2);
    if (y2 - y1 < 15) y2 = (int16_t)(y1 + 15);
    int16_t s = (int16_t)(x2 - x1);
    draw_label(up_arrow, x1, y1, x2, (int16_t)(y1 + s));
    draw_label(down_arrow, x1, (int16_t)(y2 - s), x2, y2);
    draw_label("", x1, (int16_t)(y1 + s), x2, (int16_t)(y2 - s));
    int16_t top = (int16_t)(y1 + s + position);
    draw_raised_edges((int16_t)(x1 + 5), (int16_t)(top + 5), (int16_t)(x2 - 5), (int16_t)(top + length + 5));
}

int16_t wait_for_box_button(const BoxButton* buttons, int16_t count) {
    for (int16_t i = 0; i < count; i++) {
        const BoxButton& b = buttons[i];
        draw_label(b.text, b.x1, b.y1, b.x2, b.y2);
    }
    for (;;) {
        MouseState m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        if (!m.buttons) continue;
        for (int16_t i = 0; i < count; i++) {
            const BoxButton& b = buttons[i];
            if (b.press_x1 <= m.x && m.x <= b.press_x2 && b.press_y1 <= m.y && m.y <= b.press_y2 &&
                track_button(b.text, b.x1, b.y1, b.x2, b.y2) == 1) {
                return i;
            }
        }
    }
}

BoxButton ok_box_button(const char* text) {
    return BoxButton{text, 295, 260, 345, 280, 296, 261, 344, 279};
}

void message_box(const char* title, const char* text, const char* button) {
    int16_t w = text_width(text);
    int16_t x = w <= 233 ? (int16_t)(320 - w / 2) : (int16_t)203;
    draw_titled_panel(title, 200, 190, 439, 290);
    int16_t saved_x2 = clip_x2;
    clip_x2 = 437;
    draw_text(text, x, 225, TEXT);
    clip_x2 = saved_x2;
    BoxButton ok = ok_box_button(button);
    wait_for_box_button(&ok, 1);
    hide_pointer();
    fill_box(200, 190, 439, 290, FACE);
    show_pointer();
}
