// The game-file buffers and what every game file shares: reading a file whole
// into its buffer, the message for a file too long for it, and writing a
// buffer back so that the old file is replaced only by a complete new one.
#pragma once

#include <cstdint>

enum {
    HEADER_BUFFER_SIZE = 1024,
    SOLDIER_BUFFER_SIZE = 18432,
    BASE_BUFFER_SIZE = 4096,
    CRAFT_BUFFER_SIZE = 6000,
    // Room for a save directory (39 characters) and an 8.3 file name.
    GAME_PATH_SIZE = 80
};

// Results of the saves: the new file is in place, or why not. The old file
// stays as it was in every failure, and no temporary file is left behind.
enum {
    SAVE_OK = 0,
    SAVE_NOT_CREATED = 1,   // the temporary file cannot be created
    SAVE_NOT_WRITTEN = 2,   // a write, the sync or the close failed
    SAVE_NOT_REPLACED = 3   // the new file cannot be put in the old one's place
};

// The four buffers of fixed size, allocated at start-up by
// alloc_game_buffers; null until then and after free_game_buffers. Each
// length is that of the file last read into the buffer.
extern uint8_t* header_buffer;
extern int32_t header_length;
extern uint8_t* soldier_buffer;
extern int32_t soldier_length;
extern uint8_t* base_buffer;
extern int32_t base_length;
extern uint8_t* craft_buffer;
extern int32_t craft_length;

// 1 when one of the four buffers cannot be allocated.
int16_t alloc_game_buffers(void);
void free_game_buffers(void);

// dir followed by name, e.g. "GAME_3\" and "SOLDIER.DAT", into GAME_PATH_SIZE
// bytes.
void form_game_path(char* out, const char* dir, const char* name);

// A 16-bit field of a record, little-endian.
inline int16_t get_field_word(const uint8_t* p) {
    return (int16_t)(uint16_t)(p[0] | p[1] << 8);
}
inline void set_field_word(uint8_t* p, int16_t value) {
    p[0] = (uint8_t)((uint16_t)value & 0xFF);
    p[1] = (uint8_t)((uint16_t)value >> 8);
}

// Shows a failure of the game files in a message box (title message 5,
// button message 15), or prints it on the console while the screen is still
// in text mode, where a box could be neither seen nor answered. The text is
// kept in last_game_file_message.
void show_game_file_message(const char* text);
extern char last_game_file_message[256];

// Message 147 with the path and the length.
void show_file_too_long(const char* path, long length);

// Message 83 with the path: the file cannot be created or written.
void show_cannot_write(const char* path);

// Reads the file whole into buffer (size bytes). 0 read, *length set and the
// bytes past it cleared; 1 the file cannot be opened or read; 2 it is longer
// than size (message 147 shown). On a failure *length keeps its value.
int16_t load_game_file(const char* path, uint8_t* buffer, int32_t size, int32_t* length);

// Reads a whole file of at most size bytes without any message: its length,
// or -1 when it cannot be read or is longer.
int32_t read_whole_file(const char* path, uint8_t* buffer, int32_t size);

// Removes a temporary file; a failure is not reported.
void remove_temp_file(const char* path);

// Writes length bytes into a new file temp_path, syncs and closes it and gives
// it the permissions of the file at path. SAVE_OK, SAVE_NOT_CREATED or
// SAVE_NOT_WRITTEN; on a failure the temporary file is removed.
int16_t write_temp_file(const char* temp_path, const char* path, const uint8_t* bytes, int32_t length);

// Renames temp_path over the file at path in one step, keeping the old file's
// own name whatever its case. SAVE_OK, or SAVE_NOT_REPLACED with the
// temporary file removed and the old file untouched.
int16_t put_temp_in_place(const char* temp_path, const char* path);

// Both of the above for dir + name through dir + temp_name.
int16_t save_game_file(const char* dir, const char* name, const char* temp_name,
                       const uint8_t* bytes, int32_t length);
