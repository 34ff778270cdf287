// The base table BASE.DAT of the resource archive (not the game's file of
// that name): for each of 21 facility kinds an animation, a list of picture
// numbers with a frame delay, and the 32 x 32 pictures (512 bytes each, icon
// format). Kinds 0 to 15 fill one cell, 16 to 19 are the quarters of the
// large facility, 20 is an empty cell. All kinds animate in step.
#pragma once

#include <cstdint>

enum {
    BASE_KINDS = 21,
    BASE_MAX_FRAMES = 40,
    BASE_PICTURE_SIZE = 512,
    BASE_MAX_PICTURES = 127,
    BASE_EMPTY_CELL = 255
};

struct BaseKind {
    int16_t frame_count;
    int16_t frame_delay;
    int16_t frames[BASE_MAX_FRAMES];  // picture numbers
    int16_t current_frame;
    int16_t countdown;
};

extern BaseKind base_kinds[BASE_KINDS];

// 0 loaded; 1 member missing or damaged, memory short, or a record out of
// order. The failure has been printed.
int16_t load_base_table(const char* name);
void release_base_table(void);
// Every kind back to frame 0 with a full countdown.
void reset_base_animation(void);
// One timer step for every kind.
void tick_base_animation(void);
// True when the last step moved the kind to a new frame and it has more
// than one frame.
bool base_kind_changed(int16_t kind);
// The 512 bytes to draw for a grid cell holding that value (0 to 19, or 255
// for an empty cell); a blank picture for any other value.
const uint8_t* cell_picture(uint8_t value);
// The pictures as loaded: Q, and picture p (a blank one when p >= Q).
int16_t base_picture_count(void);
const uint8_t* base_picture(int16_t picture);
