// The funds in LIGLOB.DAT.
#include "savegame/funds.h"

#include <cstdlib>

#include "platform/platform.h"
#include "savegame/backup.h"
#include "savegame/gamefile.h"
#include "savegame/guard.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"

namespace {

int32_t funds_value = 0;

}  // namespace

int16_t load_funds(const char* dir) {
    char path[GAME_PATH_SIZE];
    form_game_path(path, dir, "LIGLOB.DAT");
    DosFile* file = dos_open(path, "rb");
    if (!file) return 1;
    // The whole file is read, so that a save can tell whether another
    // program changed any of it meanwhile. A file shorter than four bytes
    // replaces only the bytes it has.
    long length = dos_length(file);
    uint8_t* whole = length > 0 ? (uint8_t*)malloc((size_t)length) : nullptr;
    size_t got = whole ? dos_read(whole, (size_t)length, file) : 0;
    bool all = length == 0 || (whole && got == (size_t)length);
    dos_close(file);
    uint8_t bytes[4];
    uint32_t old = (uint32_t)funds_value;
    for (int i = 0; i < 4; i++) bytes[i] = (uint8_t)(old >> 8 * i);
    for (size_t i = 0; i < 4 && i < got; i++) bytes[i] = whole[i];
    if (all) remember_read(path, whole, length > 0 ? (size_t)length : 0);
    free(whole);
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
    const char* const names[1] = {"LIGLOB.DAT"};
    dos_clear_cause();
    int16_t begun = begin_save(dir, names, 1);
    if (begun == SAVE_DECLINED) return begun;
    char path[GAME_PATH_SIZE];
    char temp_path[GAME_PATH_SIZE];
    form_game_path(path, dir, "LIGLOB.DAT");
    form_game_path(temp_path, dir, "TEMP01.DAT");
    if (begun != SAVE_OK) {
        last_save_cause = begun == SAVE_NO_BACKUP ? (int16_t)dos_last_cause() : (int16_t)DOS_CAUSE_NONE;
        if (begun == SAVE_NO_BACKUP) {
            char text[256];
            format_backup_failure(text, sizeof text, dir);
            show_game_file_message_caused(text, last_save_cause);
        } else {
            show_save_failure(path, begun);
        }
        return begun;
    }
    // The whole file is read; its first four bytes become the funds, the
    // rest stays as it is. A file shorter than four bytes becomes four.
    DosFile* old = dos_open(path, "rb");
    long length = old ? dos_length(old) : -1;
    size_t size = length < 4 ? 4 : (size_t)length;
    uint8_t* bytes = length >= 0 ? (uint8_t*)calloc(size, 1) : nullptr;
    bool read = bytes && (length == 0 || dos_read(bytes, (size_t)length, old) == (size_t)length);
    if (old && dos_close(old) != 0) read = false;
    if (!read) {
        last_save_cause = (int16_t)dos_last_cause();
        end_save(dir, names, 1, false);
        free(bytes);
        // Making TEMP01.DAT is the rewrite's first step: when that could not
        // be done either, TEMP01.DAT is the file named (the look changes
        // nothing on the disk).
        const char* named = path;
        int16_t result = SAVE_NOT_READ;
        if (!dos_file_could_be_created(temp_path)) {
            named = temp_path;
            result = SAVE_NOT_CREATED;
        }
        char text[256];
        format_message_text(text, sizeof text, MSG_CANNOT_CREATE, named, nullptr);
        show_game_file_message_caused(text, last_save_cause);
        return result;
    }
    uint32_t value = (uint32_t)funds_value;
    for (int i = 0; i < 4; i++) bytes[i] = (uint8_t)(value >> 8 * i);
    int16_t result = save_game_file(dir, "LIGLOB.DAT", "TEMP01.DAT", bytes, (int32_t)size);
    last_save_cause = result == SAVE_OK ? (int16_t)DOS_CAUSE_NONE : (int16_t)dos_last_cause();
    end_save(dir, names, 1, save_changed_a_file(result));
    free(bytes);
    char text[256];
    switch (result) {
        case SAVE_OK: break;
        case SAVE_NOT_CREATED: case SAVE_NOT_WRITTEN:
            format_message_text(text, sizeof text, MSG_CANNOT_CREATE, temp_path, nullptr);
            show_game_file_message_caused(text, last_save_cause);
            break;
        case SAVE_NOT_REPLACED: case SAVE_NOT_READ: case SAVE_READ_ONLY:
            format_message_text(text, sizeof text, MSG_CANNOT_CREATE, path, nullptr);
            show_game_file_message_caused(text, last_save_cause);
            break;
        default: show_save_failure(path, result); break;
    }
    return result;
}
