// The two event polls that every screen's loop calls, the clock in the top
// bar and the status-line hints.
#include "screen/polls.h"

#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/shutdown.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "screen/widgets.h"

char time_text[TEXT_SIZE];
char last_time_text[TEXT_SIZE];
char date_text[TEXT_SIZE];
int16_t last_hint = -1;

void draw_status_line(void) {
    draw_label("", 0, 457, 639, 479);
}

void draw_date_box(void) {
    draw_label(date_text, 300, 0, 529, 27);
}

namespace {

enum {
    KEY_ENTER = 13, KEY_ESC = 27, KEY_SPACE = 32, CTRL_HELD = 4
};

// Keeps the time box in step with the time of day, and the date box with the
// day. The date is rebuilt in the first two seconds after midnight, and also
// whenever the time of day has gone backwards since the last drawn time (a
// midnight passed while no poll ran for those two seconds). Both boxes are
// laid out for left-aligned text, whatever alignment the caller has in
// force (a number field sets centred): it is given back.
void step_clock(int16_t x, int16_t y) {
    format_time(time_text);
    if (strcmp(time_text, last_time_text) == 0) return;
    bool went_back = last_time_text[0] && strcmp(time_text, last_time_text) < 0;
    strcpy(last_time_text, time_text);
    int16_t saved_align = text_align;
    text_align = 1;
    if (x >= 512 && y <= 27) {
        draw_label(time_text, 529, 0, 639, 27);
    } else {
        draw_label_bare(time_text, 529, 0, 639, 27);
    }
    if (went_back || strcmp(time_text, "00:00:00") == 0 || strcmp(time_text, "00:00:01") == 0) {
        format_date(date_text);
        draw_date_box();
    }
    text_align = saved_align;
}

// The pointer and the caller's position move together by 5 pixels.
void nudge_pointer(int16_t* x, int16_t* y, int16_t dx, int16_t dy) {
    *x = (int16_t)(*x + dx);
    *y = (int16_t)(*y + dy);
    MouseState m = peek_mouse();
    move_pointer((int16_t)(m.x + dx), (int16_t)(m.y + dy));
}

// The extended keys that act for the mouse: the arrows move the pointer,
// Insert presses. Other scan codes are dropped.
void act_on_extended_key(int scan, int16_t* x, int16_t* y, uint16_t* buttons) {
    switch (scan) {
        case SCAN_UP:
            if (*y > 5) nudge_pointer(x, y, 0, -5);
            break;
        case SCAN_DOWN:
            if (*y < screen_height - 6) nudge_pointer(x, y, 0, 5);
            break;
        case SCAN_LEFT:
            if (*x > 5) nudge_pointer(x, y, -5, 0);
            break;
        case SCAN_RIGHT:
            if (*x < screen_width - 6) nudge_pointer(x, y, 5, 0);
            break;
        case SCAN_INSERT:
            *buttons = 1;
            break;
        default:
            break;
    }
}

void check_ctrl(uint16_t* buttons) {
    if (bios_keyboard_flags() & CTRL_HELD) *buttons = 1;
}

// What the last poll saw: the input's serial and the retraces waited.
uint32_t serial_at_poll;
uint32_t retraces_at_poll;
uint32_t retraces_waited;
// The note of the paced loop for its next retrace wait; 0 none.
uint32_t quiet_passes;

// The first step of both polls: a loop that has waited for no retrace
// since its last poll, with nothing new since then, may rest until the
// clock's next second. (It looks at the input taken so far: more looks at
// the host would count as polls of the loop.)
void rest_until_news(uint16_t buttons) {
    uint32_t serial = input_serial();
    bool rest = retraces_waited == retraces_at_poll && serial == serial_at_poll && !buttons && !input_pending();
    serial_at_poll = serial;
    retraces_at_poll = retraces_waited;
    allow_rest_until(rest ? frame_of_next_second() : 0);
}

}  // namespace

void note_quiet_passes(uint32_t passes) {
    quiet_passes = passes;
}

void wait_paced_retrace(void) {
    uint32_t passes = quiet_passes;
    quiet_passes = 0;
    retraces_waited++;
    // Input that came since the loop's poll is for its next pass to see.
    if (passes > 1 && input_serial() == serial_at_poll && !input_pending()) {
        uint32_t due = current_frame() + passes;
        uint32_t second = frame_of_next_second();
        wait_retrace_until((int32_t)(second - due) < 0 ? second : due);
    } else {
        wait_retrace();
    }
}

void end_on_close_button(void) {
    if (host_close_requested()) shut_down(1);
}

void poll_events(int16_t* x, int16_t* y, uint16_t* buttons) {
    rest_until_news(*buttons);
    step_clock(*x, *y);
    if (key_waiting()) {
        int key = read_key_no_echo();
        if (key == 0) {
            act_on_extended_key(read_key_no_echo(), x, y, buttons);
        } else if (key == KEY_SPACE || key == KEY_ENTER) {
            *buttons = 1;
        } else if (key == KEY_ESC) {
            shut_down(1);
        }
    }
    check_ctrl(buttons);
    // The close box looks without taking: a tap that came in since the
    // caller's read stays for its next read, and a tap that read took is
    // seen here too.
    MouseState m = peek_mouse();
    const Rect& box = CLOSE_BOX_RECT;
    if (m.buttons && box.x1 <= m.x && m.x <= box.x2 && box.y1 <= m.y && m.y <= box.y2) {
        int16_t saved_align = text_align;
        text_align = 1;
        if (track_button(close_box_text, box.x1, box.y1, box.x2, box.y2) == 1) shut_down(1);
        text_align = saved_align;
    }
    end_on_close_button();
}

void poll_events_light(int16_t* x, int16_t* y, uint16_t* buttons) {
    rest_until_news(*buttons);
    step_clock(*x, *y);
    uint16_t word;
    if (bios_peek_key(&word) && (word & 0xFF) == 0 && (word >> 8) != 0) {
        read_key_no_echo();
        act_on_extended_key(read_key_no_echo(), x, y, buttons);
    }
    check_ctrl(buttons);
    end_on_close_button();
}

void show_hint(int16_t message) {
    if (message == last_hint) return;
    last_hint = message;
    draw_status_line();
    int16_t saved = text_align;
    text_align = 1;
    draw_text(message_text(message), 10, 461, 0);
    text_align = saved;
}

void clear_hint(void) {
    if (last_hint == -1) return;
    last_hint = -1;
    draw_status_line();
}

void reset_status_line(void) {
    last_hint = -1;
    draw_status_line();
}
