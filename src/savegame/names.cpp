// The names of the game's files and of ours beside them.
#include "savegame/names.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

const char* const game_file_names[GAME_FILE_COUNT] = {"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT",
                                                      "LIGLOB.DAT"};
// The first five run parallel to game_file_names; TEMP01.DAT is a second temporary of LIGLOB.DAT,
// and write_journal refuses any name its own table lacks.
const char* const game_temp_names[] = {"SAVEINFO.$$$", "SOLDIER.$$$", "BASE.$$$", "CRAFT.$$$",
                                       "LIGLOB.$$$",   "TEMP01.DAT"};
const int game_temp_count = sizeof game_temp_names / sizeof game_temp_names[0];

void form_game_path(char* out, const char* dir, const char* name) {
    // A path of 80 characters or more is cut short without any sign to the caller.
    snprintf(out, GAME_PATH_SIZE, "%s%s", dir, name);
}

int16_t form_slot_name(char* out, size_t size, const char* dir) {
    size_t end = strlen(dir);
    while (end > 0 && (dir[end - 1] == '\\' || dir[end - 1] == '/')) end--;
    // For "C:\GAME_3\" end stops at 9 and start at 3, giving the 6 characters of GAME_3.
    size_t start = end;
    while (start > 0 && dir[start - 1] != '\\' && dir[start - 1] != '/') start--;
    size_t length = end - start;
    if (length == 0 || length >= size) return 1;
    if ((length == 1 && dir[start] == '.') || (length == 2 && dir[start] == '.' && dir[start + 1] == '.'))
        return 1;
    // One spelling for "game_3" and "GAME_3" gives both the same record name in the own place.
    for (size_t i = 0; i < length; i++) out[i] = (char)cp437_upper((uint8_t)dir[start + i]);
    out[length] = 0;
    return 0;
}

char pick_separator(const char* folder) {
    return folder[0] == '/' ? '/' : '\\';
}

void form_temp_name(char* out, const char* file) {
    size_t stem = strcspn(file, ".");
    // At most 8 + 5 bytes go out, the NUL included.
    if (stem > 8) stem = 8;
    memcpy(out, file, stem);
    memcpy(out + stem, ".$$$", 5);
}
