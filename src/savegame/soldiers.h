// SOLDIER.DAT: the soldiers of a saved game, 68-byte records read whole into
// the soldier buffer and written back whole. Seven attributes are a base
// value plus an improvement, one is a step count down from 11; the byte
// accessors show and take the plain value.
#pragma once

#include <cstdint>

enum {
    SOLDIER_RECORD_SIZE = 68,
    SOLDIER_MAX_RECORDS = 271,
    SOLDIER_NAME_LENGTH = 25,     // a destination of get_soldier_name holds 26 bytes
    SOLDIER_STATUS = 0,           // rank, or 0xFF killed
    SOLDIER_TALLY = 10,           // word: kills
    SOLDIER_STATUS_COUNT = 12,    // days still wounded
    SOLDIER_NAME = 16,
    SOLDIER_FIRST_IMPROVED = 42,  // 42 to 48 carry an improvement at offset + 11
    SOLDIER_LAST_IMPROVED = 48,
    SOLDIER_IMPROVEMENT_SHIFT = 11,
    SOLDIER_STEPPED = 52,         // bravery, a step count
    SOLDIER_CHOICE = 62           // armour worn, 0 to 3
};

// 0 loaded; 1 the file cannot be opened; 2 it is longer than 18432 bytes (a
// message has been shown).
int16_t load_soldiers(const char* dir);
int16_t count_soldiers(void);
void get_soldier_name(int16_t soldier, char* name);
// 0 stored; 1 longer than 25 characters (nothing changed).
int16_t set_soldier_name(int16_t soldier, const char* name);
int16_t get_soldier_byte(int16_t soldier, int16_t offset);
void set_soldier_byte(int16_t soldier, int16_t offset, int16_t value);
int16_t get_soldier_word(int16_t soldier, int16_t offset);
void set_soldier_word(int16_t soldier, int16_t offset, int16_t value);
// Writes the soldier file image back: SAVE_OK or a failure, as every save
// of savegame/gamefile.h.
int16_t save_soldiers(const char* dir);
