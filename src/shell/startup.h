// Start-up and the settings it makes for the whole run.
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
