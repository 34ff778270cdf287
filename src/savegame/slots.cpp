// The ten saved-game slots, the current game and the reading of SAVEINFO.DAT.
#include "savegame/slots.h"

#include <cstdio>

#include "savegame/gamefile.h"

SlotEntry slot_table[SLOT_COUNT];
char current_save_dir[SAVE_DIR_SIZE];
char current_game_name[GAME_NAME_SIZE];

namespace {

enum {
    HEADER_NAME = 2,
    HEADER_YEAR = 28,
    HEADER_MONTH = 30,
    HEADER_DAY = 32,
    HEADER_HOUR = 34,
    HEADER_MINUTE = 36
};

// A byte of the header just read; 0 for a place past the end of a short file.
uint8_t header_byte(int32_t offset) {
    return offset < header_length ? header_buffer[offset] : 0;
}

}  // namespace

int16_t read_slot_header_sized(const char* path, char* name, int16_t name_size, int16_t slot_index) {
    if (name_size <= 0) return 1;
    name[0] = 0;
    int16_t result = load_game_file(path, header_buffer, HEADER_BUFFER_SIZE, &header_length);
    if (result != 0) return result;

    // A name preceded by a control byte starts one place later.
    int32_t at = HEADER_NAME;
    if (header_length > HEADER_NAME && (int8_t)header_buffer[HEADER_NAME] < 32) at++;
    int16_t n = 0;
    while (at < header_length && header_buffer[at] != 0 && n + 1 < name_size) name[n++] = (char)header_buffer[at++];
    name[n] = 0;

    if (slot_index >= 0 && slot_index < SLOT_COUNT) {
        SlotSummary& s = slot_table[slot_index].summary;
        s.day = header_byte(HEADER_DAY);
        s.month = header_byte(HEADER_MONTH);
        s.year = (uint16_t)(header_byte(HEADER_YEAR) | header_byte(HEADER_YEAR + 1) << 8);
        s.hour = header_byte(HEADER_HOUR);
        s.minute = header_byte(HEADER_MINUTE);
    }
    return 0;
}

int16_t read_slot_header(const char* path, char* name, int16_t slot_index) {
    int16_t size = name == current_game_name ? (int16_t)GAME_NAME_SIZE : (int16_t)SLOT_NAME_SIZE;
    return read_slot_header_sized(path, name, size, slot_index);
}

void scan_slots(void) {
    for (int16_t i = 0; i < SLOT_COUNT; i++) {
        char path[GAME_PATH_SIZE];
        snprintf(path, sizeof path, "GAME_%d\\SAVEINFO.DAT", i + 1);
        SlotEntry& entry = slot_table[i];
        entry.available = read_slot_header(path, entry.name, i) == 0 ? 1 : 0;
        if (!entry.available) entry.name[0] = 0;
    }
}
