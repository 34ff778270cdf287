// The soldier file image and its accessors.
#include "savegame/soldiers.h"

#include <cstring>

#include "savegame/gamefile.h"
#include "savegame/transaction.h"

namespace {

uint8_t* soldier_field(int16_t soldier, int16_t offset) {
    return soldier_buffer + (int32_t)soldier * SOLDIER_RECORD_SIZE + offset;
}

bool is_improved(int16_t offset) {
    return offset >= SOLDIER_FIRST_IMPROVED && offset <= SOLDIER_LAST_IMPROVED;
}

}  // namespace

int16_t load_soldiers(const char* dir) {
    char path[GAME_PATH_SIZE];
    form_game_path(path, dir, "SOLDIER.DAT");
    return load_game_file(path, soldier_buffer, SOLDIER_BUFFER_SIZE, &soldier_length);
}

int16_t count_soldiers(void) {
    if (!soldier_buffer) return 0;
    int32_t records = soldier_length / SOLDIER_RECORD_SIZE;
    int16_t count = 0;
    while (count < records && (int8_t)*soldier_field(count, SOLDIER_NAME) > 31) count++;
    return count;
}

void get_soldier_name(int16_t soldier, char* name) {
    memcpy(name, soldier_field(soldier, SOLDIER_NAME), SOLDIER_NAME_LENGTH);
    name[SOLDIER_NAME_LENGTH] = 0;
}

int16_t set_soldier_name(int16_t soldier, const char* name) {
    size_t length = strlen(name);
    if (length > SOLDIER_NAME_LENGTH) return 1;
    uint8_t* field = soldier_field(soldier, SOLDIER_NAME);
    memset(field, 0, SOLDIER_NAME_LENGTH);
    memcpy(field, name, length);
    return 0;
}

int16_t get_soldier_byte(int16_t soldier, int16_t offset) {
    uint8_t b = *soldier_field(soldier, offset);
    if (is_improved(offset)) return (uint8_t)(b + *soldier_field(soldier, offset + SOLDIER_IMPROVEMENT_SHIFT));
    if (offset == SOLDIER_STEPPED) return (uint8_t)((uint8_t)(11 - b) * 10);
    return b;
}

void set_soldier_byte(int16_t soldier, int16_t offset, int16_t value) {
    uint8_t v = (uint8_t)value;
    if (is_improved(offset)) {
        *soldier_field(soldier, offset + SOLDIER_IMPROVEMENT_SHIFT) = 0;
        *soldier_field(soldier, offset) = v;
    } else if (offset == SOLDIER_STEPPED) {
        *soldier_field(soldier, offset) = (uint8_t)(11 - v / 10);
    } else {
        *soldier_field(soldier, offset) = v;
    }
}

int16_t get_soldier_word(int16_t soldier, int16_t offset) {
    return get_field_word(soldier_field(soldier, offset));
}

void set_soldier_word(int16_t soldier, int16_t offset, int16_t value) {
    set_field_word(soldier_field(soldier, offset), value);
}

int16_t save_soldiers(const char* dir) {
    return save_one_file(dir, "SOLDIER.DAT", "SOLDIER.$$$", soldier_buffer, soldier_length);
}
