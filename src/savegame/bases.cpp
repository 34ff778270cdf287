// The base file image, and the saving of bases and craft together.
#include "savegame/bases.h"

#include <cstring>

#include "savegame/crafts.h"
#include "savegame/backup.h"
#include "savegame/gamefile.h"

namespace {

uint8_t* base_field(int16_t base, int16_t offset) {
    return base_buffer + (int32_t)base * BASE_RECORD_SIZE + offset;
}

}  // namespace

int16_t load_bases(const char* dir) {
    char path[GAME_PATH_SIZE];
    form_game_path(path, dir, "BASE.DAT");
    return load_game_file(path, base_buffer, BASE_BUFFER_SIZE, &base_length);
}

int16_t count_bases(void) {
    if (!base_buffer) return 0;
    int16_t count = 0;
    while (count < BASE_RECORDS && (int8_t)*base_field(count, BASE_NAME) > 31) count++;
    return count;
}

void get_base_name(int16_t base, char* name) {
    const uint8_t* field = base_field(base, BASE_NAME);
    int16_t n = 0;
    while (n < BASE_NAME_SIZE - 1 && field[n] != 0) {
        name[n] = (char)field[n];
        n++;
    }
    name[n] = 0;
}

int16_t set_base_name(int16_t base, const char* name) {
    size_t length = strlen(name);
    if (length > BASE_NAME_LENGTH) return 1;
    uint8_t* field = base_field(base, BASE_NAME);
    memset(field, 0, BASE_NAME_LENGTH + 1);
    memcpy(field, name, length);
    return 0;
}

int16_t get_base_byte(int16_t base, int16_t offset) {
    return *base_field(base, offset);
}

void set_base_byte(int16_t base, int16_t offset, int16_t value) {
    *base_field(base, offset) = (uint8_t)value;
}

int16_t get_base_word(int16_t base, int16_t offset) {
    return get_field_word(base_field(base, offset));
}

void set_base_word(int16_t base, int16_t offset, int16_t value) {
    set_field_word(base_field(base, offset), value);
}

int16_t save_bases(const char* dir) {
    if (back_up_game_once(dir) != 0) return SAVE_NO_BACKUP;
    return save_game_file(dir, "BASE.DAT", "BASE.$$$", base_buffer, base_length);
}

int16_t save_bases_and_crafts(const char* dir) {
    if (back_up_game_once(dir) != 0) return SAVE_NO_BACKUP;
    if (!base_buffer || !craft_buffer) return SAVE_NOT_CREATED;
    char base_path[GAME_PATH_SIZE], base_temp[GAME_PATH_SIZE];
    char craft_path[GAME_PATH_SIZE], craft_temp[GAME_PATH_SIZE];
    form_game_path(base_path, dir, "BASE.DAT");
    form_game_path(base_temp, dir, "BASE.$$$");
    form_game_path(craft_path, dir, "CRAFT.DAT");
    form_game_path(craft_temp, dir, "CRAFT.$$$");

    int16_t result = write_temp_file(base_temp, base_path, base_buffer, base_length);
    if (result != SAVE_OK) return result;
    result = write_temp_file(craft_temp, craft_path, craft_buffer, craft_length);
    if (result != SAVE_OK) {
        remove_temp_file(base_temp);
        return result;
    }

    // Both new files are complete. Keep the old BASE.DAT at hand so that it
    // can go back should CRAFT.DAT then fail to take its place.
    uint8_t old_bases[BASE_BUFFER_SIZE];
    int32_t old_length = read_whole_file(base_path, old_bases, BASE_BUFFER_SIZE);

    result = put_temp_in_place(base_temp, base_path);
    if (result != SAVE_OK) {
        remove_temp_file(craft_temp);
        return result;
    }
    result = put_temp_in_place(craft_temp, craft_path);
    if (result != SAVE_OK && old_length >= 0) {
        if (write_temp_file(base_temp, base_path, old_bases, old_length) == SAVE_OK)
            put_temp_in_place(base_temp, base_path);
    }
    return result;
}
