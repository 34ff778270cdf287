// The craft file image.
#include "savegame/crafts.h"

#include "savegame/gamefile.h"
#include "savegame/transaction.h"

namespace {

uint8_t* craft_field(int16_t offset, int16_t craft) {
    return craft_buffer + (int32_t)craft * CRAFT_RECORD_SIZE + offset;
}

}  // namespace

int16_t load_crafts(const char* dir) {
    char path[GAME_PATH_SIZE];
    form_game_path(path, dir, "CRAFT.DAT");
    return load_game_file(path, craft_buffer, CRAFT_BUFFER_SIZE, &craft_length);
}

int16_t get_craft_byte(int16_t offset, int16_t craft) {
    return *craft_field(offset, craft);
}

void set_craft_byte(int16_t offset, int16_t craft, int16_t value) {
    *craft_field(offset, craft) = (uint8_t)value;
}

int16_t save_crafts(const char* dir) {
    return save_one_file(dir, "CRAFT.DAT", "CRAFT.$$$", craft_buffer, craft_length);
}

void apply_craft_option(void) {
    if (!craft_buffer) return;
    for (int16_t k = 0; k < CRAFT_RECORDS; k++) {
        if (*craft_field(CRAFT_KIND, k) <= CRAFT_LAST_OWN_KIND && *craft_field(CRAFT_DAMAGE, k) != 0)
            *craft_field(CRAFT_DAMAGE, k) = 1;
    }
}
