// The mouse: detection, the pointer's range, position and visibility, and
// the pointer shapes (the built-in arrow and cursor files, kept in a small
// cache). Also the cheap test whether a keystroke is waiting.
#pragma once

#include <cstdint>

struct MouseState {
    int16_t x;
    int16_t y;
    uint16_t buttons;  // non-zero while any button is held
};

enum { POINTER_ARROW = 1, POINTER_TEXT = 10 };

// 1 while the arrow is set, 10 while the text cursor is set.
extern uint8_t pointer_kind;

// Empties the pointer cache and marks the arrow's work memory as not yet
// reserved (start-up does this first).
void reset_pointer_state(void);
int16_t detect_mouse(void);
void show_pointer(void);
void hide_pointer(void);
MouseState read_mouse(void);
// Looks at the mouse without taking a tap (see mouse_driver_peek).
MouseState peek_mouse(void);
// The tap the last read took is the next read's too (see
// mouse_driver_give_back).
void give_back_tap(void);
void limit_pointer_x(int16_t min_x, int16_t max_x);
void limit_pointer_y(int16_t min_y, int16_t max_y);
void move_pointer(int16_t x, int16_t y);
// 1; -1 when its work memory cannot be had.
int16_t set_arrow_pointer(void);
// Slot number + 10; 255 when the member or file cannot be opened.
int16_t set_pointer_from_archive(const char* name, int16_t hot_x, int16_t hot_y);
int16_t set_pointer_from_file(const char* name, int16_t hot_x, int16_t hot_y);
// 1 when a keystroke waits to be read; nothing is taken.
int16_t key_waiting(void);
