// BASE.DAT: the bases of a saved game, 292-byte records read whole into the
// base buffer and written back whole.
#pragma once

#include <cstdint>

#include "savegame/gamefile.h"

enum {
    BASE_RECORD_SIZE = 292,
    BASE_RECORDS = 8,
    BASE_NAME_LENGTH = 14,
    BASE_NAME_SIZE = 16,          // a destination of get_base_name holds 16 bytes
    BASE_NAME = 0,
    BASE_GRID = 22,               // 36 facility kinds, row by row
    BASE_DAYS = 58,               // 36 construction days, 0 complete
    BASE_ENGINEERS = 94,          // the right counter
    BASE_SCIENTISTS = 95,         // the left counter
    BASE_STORES = 96,             // 96 words, item i at 96 + 2 i
    BASE_GRID_CELLS = 36,
    BASE_STORES_ITEMS = 96,
    FACILITY_EMPTY = 255
};

// 0 loaded; 1 the file cannot be opened; 2 it is longer than 4096 bytes (a
// message has been shown).
int16_t load_bases(const char* dir);
int16_t count_bases(void);
// The name up to its NUL, at most 15 characters, always terminated.
void get_base_name(int16_t base, char* name);
// 0 stored; 1 longer than 14 characters (nothing changed).
int16_t set_base_name(int16_t base, const char* name);
int16_t get_base_byte(int16_t base, int16_t offset);
void set_base_byte(int16_t base, int16_t offset, int16_t value);
int16_t get_base_word(int16_t base, int16_t offset);
void set_base_word(int16_t base, int16_t offset, int16_t value);
// Writes the base file image back: SAVE_OK or a failure, as every save of
// savegame/gamefile.h.
int16_t save_bases(const char* dir);
// BASE.DAT and CRAFT.DAT together, through save_game_file_pair: the pair is
// never left half changed without a word. The result as every save of
// savegame/gamefile.h; *report (may be null) tells what each file holds and
// where the new contents of one left behind were kept.
int16_t save_bases_and_crafts(const char* dir, PairSave* report);
int16_t save_bases_and_crafts(const char* dir);
// Shows a failed paired save in message boxes (nothing after a success).
void show_bases_and_crafts_save(const char* dir, const PairSave* report);
