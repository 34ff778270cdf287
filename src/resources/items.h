// The item catalogue STORES.DAT of the resource archive: 100 records, each an
// animation given as a list of picture numbers with its timing, and the
// 32 x 24 pictures (384 bytes each, icon format) they name. Records 0 to 95
// stand for the stores quantities of a base; 43, 44 and 45 carry pictures
// for other screens. Each record keeps its animation state for the whole run.
#pragma once

#include <cstdint>

enum {
    ITEM_RECORDS = 100,
    ITEM_MAX_FRAMES = 50,
    ITEM_PICTURE_SIZE = 384,
    ITEM_BLOCK_SIZE = 32640,  // 85 pictures
    ITEM_MAX_BLOCKS = 5
};

struct ItemRecord {
    int16_t frame_count;
    int16_t frame_delay;
    int16_t loop_start;
    int16_t loop_end;
    int16_t frames[ITEM_MAX_FRAMES];  // picture numbers
    int16_t current_frame;  // 0 after loading
    int16_t countdown;      // the frame delay after loading
    int16_t shown_frame;    // the frame last drawn; -1 after loading
};

extern ItemRecord item_records[ITEM_RECORDS];

// 0 loaded; 1 member missing or damaged, or memory short; 3 a record out of
// order. The failure has been printed. (A one-byte picture count always fits
// the blocks, so no load ends for want of them.)
int16_t load_item_catalogue(const char* name);
void release_item_catalogue(void);
// The picture's 384 bytes; a blank picture for a number that has none.
const uint8_t* item_picture(int16_t picture);
// The picture number at that frame of the record's frame list (0 outside it).
int16_t frame_picture(int16_t record, int16_t frame);
// Advance the animation of an item that is not pointed at (it plays on to
// frame 0 and stops there) or that is pointed at (it cycles through loop
// start ... loop end). True when the current frame changed.
bool step_settle(int16_t record);
bool step_loop(int16_t record);

// The pictures as loaded: P, and the blocks that hold them.
int16_t item_picture_count(void);
int16_t item_block_count(void);
const uint8_t* item_block(int16_t block);
uint32_t item_block_size(int16_t block);
