// CRAFT.DAT: the craft of a saved game, 104-byte records read whole into the
// craft buffer and written back whole.
#pragma once

#include <cstdint>

enum {
    CRAFT_RECORD_SIZE = 104,
    CRAFT_RECORDS = 50,
    CRAFT_KIND = 0,       // 0 to 4 the player's own, 5 and up alien, 255 unused
    CRAFT_DAMAGE = 10,    // low byte of the damage taken
    CRAFT_LAST_OWN_KIND = 4
};

// 0 loaded; 1 the file cannot be opened; 2 it is longer than 6000 bytes (a
// message has been shown).
int16_t load_crafts(const char* dir);
// Offset first, craft index second.
int16_t get_craft_byte(int16_t offset, int16_t craft);
void set_craft_byte(int16_t offset, int16_t craft, int16_t value);
// Writes the craft file image back: SAVE_OK or a failure, as every save of
// savegame/gamefile.h.
int16_t save_crafts(const char* dir);
// Repairs the player's own craft down to one point of damage, in the image.
void apply_craft_option(void);
