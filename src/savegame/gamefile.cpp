// Reading game files whole and writing them back safely.
#include "savegame/gamefile.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "screen/widgets.h"
#include "shell/catalogue.h"

void form_game_path(char* out, const char* dir, const char* name) {
    snprintf(out, GAME_PATH_SIZE, "%s%s", dir, name);
}

char last_game_file_message[256];

void show_game_file_message(const char* text) {
    snprintf(last_game_file_message, sizeof last_game_file_message, "%s", text);
    if (display_is_open()) {
        message_box(message_text(5), text, message_text(15));
    } else {
        // A slot header read for the command line, before the screen is set
        // up. The box's line breaks become the console's.
        char line[256];
        snprintf(line, sizeof line, "%s", text);
        for (char* p = line; *p; p++)
            if (*p == '\r') *p = '\n';
        console_printf("\n%s\n", line);
    }
}

void show_file_too_long(const char* path, long length) {
    char number[24];
    snprintf(number, sizeof number, "%ld", length);
    const char* texts[2] = {path, number};
    char text[256];
    format_message_texts(text, sizeof text, 147, texts, 2);
    show_game_file_message(text);
}

void show_cannot_write(const char* path) {
    char text[256];
    format_message_text(text, sizeof text, 83, path, nullptr);
    show_game_file_message(text);
}

int16_t load_game_file(const char* path, uint8_t* buffer, int32_t size, int32_t* length) {
    if (!buffer) return 1;
    DosFile* file = dos_open(path, "rb");
    if (!file) return 1;
    long file_length = dos_length(file);
    if (file_length < 0) {
        dos_close(file);
        return 1;
    }
    if (file_length > size) {
        show_file_too_long(path, file_length);
        dos_close(file);
        return 2;
    }
    size_t got = dos_read(buffer, (size_t)file_length, file);
    int closed = dos_close(file);
    if (got != (size_t)file_length || closed != 0) return 1;
    // What lies past the end is no part of this file: clear it, so that
    // nothing of an earlier game can show through.
    memset(buffer + file_length, 0, (size_t)(size - file_length));
    *length = (int32_t)file_length;
    return 0;
}

int32_t read_whole_file(const char* path, uint8_t* buffer, int32_t size) {
    DosFile* file = dos_open(path, "rb");
    if (!file) return -1;
    long length = dos_length(file);
    bool ok = length >= 0 && length <= size && dos_read(buffer, (size_t)length, file) == (size_t)length;
    if (dos_close(file) != 0) ok = false;
    return ok ? (int32_t)length : -1;
}

void remove_temp_file(const char* path) {
    dos_remove(path);
}

int16_t write_temp_file(const char* temp_path, const char* path, const uint8_t* bytes, int32_t length) {
    // A read-only game file stays as it is: it could not be created anew
    // in its place, so it is not replaced either.
    if (dos_file_read_only(path)) return SAVE_NOT_CREATED;
    DosFile* file = dos_open(temp_path, "wb");
    if (!file) return SAVE_NOT_CREATED;
    bool ok = true;
    if (length > 0 && dos_write(bytes, (size_t)length, file) != (size_t)length) ok = false;
    if (ok && dos_sync(file) != 0) ok = false;
    if (dos_close(file) != 0) ok = false;
    if (!ok) {
        dos_remove(temp_path);
        return SAVE_NOT_WRITTEN;
    }
    // Permissions are kept where the file system has them; one that cannot
    // hold them (a FAT disk) is no reason to refuse the save.
    dos_copy_permissions(path, temp_path);
    return SAVE_OK;
}

namespace {

// The path of the old file under its name on disk (whatever its case), or
// path itself when there is none.
void form_real_path(char* out, const char* path) {
    char real[GAME_PATH_SIZE];
    if (dos_real_name(path, real, sizeof real) != 0) {
        snprintf(out, GAME_PATH_SIZE, "%s", path);
        return;
    }
    const char* last = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/') last = p + 1;
    size_t dir_length = (size_t)(last - path);
    size_t real_length = strlen(real);
    if (dir_length + real_length >= GAME_PATH_SIZE) {
        snprintf(out, GAME_PATH_SIZE, "%s", path);
        return;
    }
    memcpy(out, path, dir_length);
    memcpy(out + dir_length, real, real_length + 1);
}

}  // namespace

int16_t put_temp_in_place(const char* temp_path, const char* path) {
    char target[GAME_PATH_SIZE];
    form_real_path(target, path);
    if (dos_rename(temp_path, target) != 0) {
        dos_remove(temp_path);
        return SAVE_NOT_REPLACED;
    }
    return SAVE_OK;
}

int16_t save_game_file(const char* dir, const char* name, const char* temp_name,
                       const uint8_t* bytes, int32_t length) {
    if (!bytes) return SAVE_NOT_CREATED;
    char path[GAME_PATH_SIZE];
    char temp_path[GAME_PATH_SIZE];
    form_game_path(path, dir, name);
    form_game_path(temp_path, dir, temp_name);
    int16_t result = write_temp_file(temp_path, path, bytes, length);
    if (result != SAVE_OK) return result;
    return put_temp_in_place(temp_path, path);
}
