// The base file image, and the saving of bases and craft together.
#include "savegame/bases.h"

#include <cstring>

#include "savegame/backup.h"
#include "savegame/crafts.h"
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

// Only whole records count: a base cut short by the end of the file has
// fields that the file does not hold, and its edits could not be written.
int16_t count_bases(void) {
    if (!base_buffer) return 0;
    int32_t records = base_length / BASE_RECORD_SIZE;
    if (records > BASE_RECORDS) records = BASE_RECORDS;
    int16_t count = 0;
    while (count < records && (int8_t)*base_field(count, BASE_NAME) > 31) count++;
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
    return save_guarded(dir, "BASE.DAT", "BASE.$$$", base_buffer, base_length);
}

namespace {

const char* const pair_names[2] = {"BASE.DAT", "CRAFT.DAT"};
const char* const pair_temp_names[2] = {"BASE.$$$", "CRAFT.$$$"};

}  // namespace

int16_t save_bases_and_crafts(const char* dir, PairSave* report) {
    dos_clear_cause();
    int16_t begun = begin_save(dir, pair_names, 2);
    if (begun != SAVE_OK) {
        // Told once, as of the first file.
        last_save_cause = begun == SAVE_NO_BACKUP ? (int16_t)dos_last_cause() : (int16_t)DOS_CAUSE_NONE;
        if (report) *report = PairSave{begun, 0, {SAVED_FILE_OLD, SAVED_FILE_OLD}, {"", ""}};
        return begun;
    }
    const uint8_t* const bytes[2] = {base_buffer, craft_buffer};
    const int32_t lengths[2] = {base_length, craft_length};
    PairSave own;
    PairSave& r = report ? *report : own;
    int16_t result = save_game_file_pair(dir, pair_names, pair_temp_names, bytes, lengths, &r);
    last_save_cause = result == SAVE_OK ? (int16_t)DOS_CAUSE_NONE : (int16_t)dos_last_cause();
    end_save(dir, pair_names, 2, r.state[0] != SAVED_FILE_OLD || r.state[1] != SAVED_FILE_OLD);
    return result;
}

int16_t save_bases_and_crafts(const char* dir) {
    return save_bases_and_crafts(dir, nullptr);
}

void show_bases_and_crafts_save(const char* dir, const PairSave* report) {
    show_pair_save(dir, pair_names, report);
}
