// Start-up, the command line and the one way out.
#pragma once

#include <cstdint>

enum { MESSAGE_FILE_NAME_SIZE = 40 };

// The message file to load (39 characters and NUL), e.g. "ESPAÑOL.MSG".
extern char message_file_name[MESSAGE_FILE_NAME_SIZE];
// 1 when KORVADEN.CFG could not be opened at start-up (a first run).
extern int16_t config_missing;
extern const char* program_version;
// The palette of the title picture, filled by load_picture.
extern uint8_t title_palette[768];

// 1 when one of the four game-file buffers cannot be allocated.
int16_t alloc_game_buffers(void);
void free_game_buffers(void);

// The common way out after graphics have started: releases everything,
// returns to text mode, prints the closing message and ends the process.
[[noreturn]] void shut_down(int16_t code);
// "\n<message 78>\n<message 79> <version>\n" on the console.
void print_closing_message(void);

// The pseudo-random generator: seeded once at start-up.
void seed_random(uint32_t seed);
// 0 to 32767.
int16_t next_random(void);
