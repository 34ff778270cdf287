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
// 0 written; 1 the file cannot be created; 2 not written in full; 3 the new
// file cannot replace the old one. The old CRAFT.DAT is left as it was on
// every failure. SAVE_NO_BACKUP (savegame/backup.h): no backup could be
// made, nothing was written; the caller shows show_backup_failure.
int16_t save_crafts(const char* dir);
// Repairs the player's own craft down to one point of damage, in the image.
void apply_craft_option(void);
