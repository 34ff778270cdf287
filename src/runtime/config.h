// KORVADEN.CFG: the chosen message file and the three limits of the soldier
// actions menu, read once at start-up and written whenever the language
// changes.
#pragma once

#include <cstdint>

struct DosFile;

enum {
    CONFIG_TOKEN_SIZE = 80,
    MESSAGE_FILE_NAME_SIZE = 40,
    DEFAULT_MAX_SOLDIER_VALUE = 200,
    DEFAULT_MAX_SOLDIER_CHANGING_VALUE = 170,
    DEFAULT_RANDOM_RANGE = 20
};

extern const char default_message_file_name[];
extern const char config_file_name[];  // "KORVADEN.CFG"

// The message file to load (39 characters and NUL), e.g. "ESPAÑOL.MSG".
extern char message_file_name[MESSAGE_FILE_NAME_SIZE];
// 1 when KORVADEN.CFG could not be opened at start-up (a first run).
extern int16_t config_missing;

extern uint8_t max_soldier_value;
extern uint8_t max_soldier_changing_value;
extern uint8_t random_range;

// 0 the file was read; 1 it cannot be opened (the defaults hold and
// config_missing is 1).
int16_t read_config(const char* file_name);
// Writes the four lines: 0 written, otherwise what stopped it and what the
// file holds now (DOS_REPLACE_NOT_CREATED and the other results of
// dos_replace_file). The settings screen's write_config shows the box.
int16_t write_config_file(const char* file_name);

// The token readers, one byte at a time from an open file.
// 0 a key was read into token (CONFIG_TOKEN_SIZE bytes); 1 the end of the
// file came first.
int16_t read_config_key(char* token, DosFile* file);
// 0 a quoted text was read into text (CONFIG_TOKEN_SIZE bytes); 1 failure.
int16_t read_config_string(char* text, DosFile* file);
// 0 a number was stored (its lower 8 bits); 1 the end of the file came
// first; 2 a letter was met.
int16_t read_config_number(uint8_t* value, DosFile* file);
