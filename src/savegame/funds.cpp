// The funds in LIGLOB.DAT.
#include "savegame/funds.h"

#include <cstdlib>

#include "platform/platform.h"
#include "savegame/backup.h"
#include "savegame/gamefile.h"

namespace {

int32_t funds_value = 0;

}  // namespace

int16_t load_funds(const char* dir) {
    char path[GAME_PATH_SIZE];
    form_game_path(path, dir, "LIGLOB.DAT");
    DosFile* file = dos_open(path, "rb");
    if (!file) return 1;
    // A file shorter than four bytes replaces only the bytes it has.
    uint8_t bytes[4];
    uint32_t old = (uint32_t)funds_value;
    for (int i = 0; i < 4; i++) bytes[i] = (uint8_t)(old >> 8 * i);
    dos_read(bytes, 4, file);
    dos_close(file);
    funds_value = (int32_t)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                            (uint32_t)bytes[3] << 24);
    return 0;
}

void get_funds(int32_t* funds) {
    *funds = funds_value;
}

void set_funds(int32_t funds) {
    funds_value = funds;
}

int16_t save_funds(const char* dir) {
    if (back_up_game_once(dir) != 0) {
        show_backup_failure(dir);
        return SAVE_NO_BACKUP;
    }
    char path[GAME_PATH_SIZE];
    char temp_path[GAME_PATH_SIZE];
    form_game_path(path, dir, "LIGLOB.DAT");
    form_game_path(temp_path, dir, "TEMP01.DAT");
    // The whole file is read; its first four bytes become the funds, the
    // rest stays as it is. A file shorter than four bytes becomes four.
    DosFile* old = dos_open(path, "rb");
    long length = old ? dos_length(old) : -1;
    size_t size = length < 4 ? 4 : (size_t)length;
    uint8_t* bytes = length >= 0 ? (uint8_t*)calloc(size, 1) : nullptr;
    bool read = bytes && (length == 0 || dos_read(bytes, (size_t)length, old) == (size_t)length);
    if (old && dos_close(old) != 0) read = false;
    if (!read) {
        free(bytes);
        // Making TEMP01.DAT is the rewrite's first step: when that could not
        // be done either, TEMP01.DAT is the file named (the look changes
        // nothing on the disk).
        if (!dos_file_could_be_created(temp_path)) {
            show_cannot_write(temp_path);
            return SAVE_NOT_CREATED;
        }
        show_cannot_write(path);
        return SAVE_NOT_READ;
    }
    uint32_t value = (uint32_t)funds_value;
    for (int i = 0; i < 4; i++) bytes[i] = (uint8_t)(value >> 8 * i);
    int16_t result = (int16_t)dos_replace_file(path, "TEMP01.DAT", bytes, size);
    free(bytes);
    switch (result) {
        case SAVE_OK: break;
        case SAVE_NOT_CREATED: case SAVE_NOT_WRITTEN: show_cannot_write(temp_path); break;
        case SAVE_NOT_REPLACED: case SAVE_NOT_READ: case SAVE_READ_ONLY: show_cannot_write(path); break;
        default: show_save_failure(path, result); break;
    }
    return result;
}
