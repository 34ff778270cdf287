// Saved-game slots: the ten save directories GAME_1\ to GAME_10\, the slot
// table filled from their SAVEINFO.DAT files, and the current game.
#pragma once

#include <cstdint>

enum { SLOT_COUNT = 10, SLOT_NAME_SIZE = 30, SAVE_DIR_SIZE = 40, GAME_NAME_SIZE = 44 };

struct SlotSummary {
    uint8_t day;
    uint8_t month;
    uint16_t year;
    uint8_t hour;
    uint8_t minute;
};

struct SlotEntry {
    uint8_t available;
    char name[SLOT_NAME_SIZE];
    SlotSummary summary;
};

extern SlotEntry slot_table[SLOT_COUNT];
// Empty (no game chosen) or "GAME_1\" ... "GAME_10\"; the prefix of every
// game-file path.
extern char current_save_dir[SAVE_DIR_SIZE];
// The chosen game's name, shown in the name box at the top left.
extern char current_game_name[GAME_NAME_SIZE];

// 0 read; 1 the file cannot be opened; 2 it is longer than 1024 bytes (a
// message has been shown).
// The name is cut to fit its destination: 43 characters for the current
// game name, 29 for any other (a slot name).
int16_t read_slot_header(const char* path, char* name, int16_t slot_index);
// The same with the destination's size given (bytes with its NUL).
int16_t read_slot_header_sized(const char* path, char* name, int16_t name_size, int16_t slot_index);
void scan_slots(void);
