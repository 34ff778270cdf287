// The base file image, and the saving of bases and craft together.
#include "savegame/bases.h"

#include <cstring>

#include "savegame/crafts.h"
#include "savegame/gamefile.h"
#include "savegame/transaction.h"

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
    return save_one_file(dir, "BASE.DAT", "BASE.$$$", base_buffer, base_length);
}

namespace {

const char* const pair_names[2] = {"BASE.DAT", "CRAFT.DAT"};
const char* const pair_temp_names[2] = {"BASE.$$$", "CRAFT.$$$"};

}  // namespace

int16_t save_bases_and_crafts(const char* dir, PairSave* report) {
    PairSave own;
    PairSave& r = report ? *report : own;
    r = PairSave{SAVE_NOT_CREATED, 0, {SAVED_FILE_OLD, SAVED_FILE_OLD}, {"", ""}};
    if (!base_buffer || !craft_buffer || base_length < 0 || craft_length < 0) {
        last_save_cause = DOS_CAUSE_NONE;
        return r.result;
    }
    const SaveFile files[2] = {{pair_names[0], pair_temp_names[0], base_buffer, (size_t)base_length},
                               {pair_names[1], pair_temp_names[1], craft_buffer, (size_t)craft_length}};
    static SaveReport done;
    int16_t result = save_asking(SaveRequest{dir, files, 2, nullptr, 0, 0, 1}, &done);
    r.result = result;
    r.failed = done.failed < 0 ? (int16_t)-1 : done.failed;
    for (int i = 0; i < 2; i++) {
        r.state[i] = done.state[i];
        memcpy(r.kept[i], done.kept[i], KEPT_PATH_SIZE);
    }
    // A save that did not begin is told once, as of the first file.
    if (r.failed < 0 && result != SAVE_OK && result != SAVE_UNCONFIRMED) r.failed = 0;
    return result;
}

int16_t save_bases_and_crafts(const char* dir) {
    return save_bases_and_crafts(dir, nullptr);
}

void show_bases_and_crafts_save(const char* dir, const PairSave* report) {
    show_pair_save(dir, pair_names, report);
}
