// The funds in LIGLOB.DAT.
#include "savegame/funds.h"

#include "platform/platform.h"
#include "savegame/backup.h"
#include "savegame/gamefile.h"

namespace {

int32_t funds_value = 0;

// Copies the bytes of `from` after its first four into `to`; 0 when every
// byte was read and written.
int16_t copy_rest(DosFile* from, DosFile* to, long length) {
    if (length <= 4) return 0;
    if (dos_seek(from, 4) != 0) return 1;
    uint8_t block[4096];
    long left = length - 4;
    while (left > 0) {
        size_t want = left < (long)sizeof block ? (size_t)left : sizeof block;
        if (dos_read(block, want, from) != want) return 1;
        if (dos_write(block, want, to) != want) return 2;
        left -= (long)want;
    }
    return 0;
}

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
    if (back_up_game_once(dir) != 0) return SAVE_NO_BACKUP;
    char path[GAME_PATH_SIZE];
    char temp_path[GAME_PATH_SIZE];
    form_game_path(path, dir, "LIGLOB.DAT");
    form_game_path(temp_path, dir, "TEMP01.DAT");

    // A read-only LIGLOB.DAT cannot be replaced: refuse before anything is written.
    if (dos_file_read_only(path)) {
        show_cannot_write(path);
        return 3;
    }
    DosFile* temp = dos_open(temp_path, "wb");
    if (!temp) {
        show_cannot_write(temp_path);
        return 1;
    }
    DosFile* old = dos_open(path, "rb");
    if (!old) {
        dos_close(temp);
        remove_temp_file(temp_path);
        show_cannot_write(path);
        return 1;
    }

    long length = dos_length(old);
    uint32_t value = (uint32_t)funds_value;
    uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    int16_t failed = 0;  // 1 reading LIGLOB.DAT, 2 writing TEMP01.DAT
    if (length < 0) failed = 1;
    if (!failed && dos_write(bytes, 4, temp) != 4) failed = 2;
    if (!failed) failed = copy_rest(old, temp, length);
    if (!failed && dos_sync(temp) != 0) failed = 2;
    if (dos_close(temp) != 0 && !failed) failed = 2;
    dos_close(old);
    if (failed) {
        remove_temp_file(temp_path);
        show_cannot_write(failed == 1 ? path : temp_path);
        return 2;
    }

    dos_copy_permissions(path, temp_path);
    if (put_temp_in_place(temp_path, path) != SAVE_OK) {
        show_cannot_write(path);
        return 3;
    }
    return 0;
}
