// Backups of the saved games, made once a run before the first save into a
// save directory.
#include "savegame/backup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "savegame/gamefile.h"
#include "savegame/guard.h"
#include "savegame/journal.h"

const char backup_root[] = "KORBAK";

namespace {

enum {
    MSG_NO_BACKUP = 455,
    DIR_NAME_SIZE = 40,     // a save directory's name, as SAVE_DIR_SIZE
    RUN_DIRS_MAX = 16,      // directories remembered as backed up in a run
    STAMP_LENGTH = 15,      // YYYYMMDD-HHMMSS
    LAST_SUFFIX = 99,       // backups in one second: -2 up to -99
    COPY_BLOCK = 4096
};

const char* const game_file_names[] = {"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"};
const char temp_folder_ending[] = ".NEW";
const char temp_file_name[] = "BACKUP.$$$";
// In each backup: the order it was made in, a decimal number (a backup of
// an older version has none, and counts as made before every other).
const char sequence_file_name[] = "BACKUP.SEQ";

char run_dirs[RUN_DIRS_MAX][DIR_NAME_SIZE];
int16_t run_dir_count;
int16_t all_made;

// The name of the save directory itself, the last component of dir, in
// upper case ("GAME_3" for "GAME_3\" or "game_3"). 0, or 1 when there is none.
int16_t form_dir_name(char* out, const char* dir) {
    size_t end = strlen(dir);
    while (end > 0 && (dir[end - 1] == '\\' || dir[end - 1] == '/')) end--;
    size_t start = end;
    while (start > 0 && dir[start - 1] != '\\' && dir[start - 1] != '/') start--;
    size_t length = end - start;
    if (length == 0 || length >= DIR_NAME_SIZE) return 1;
    if ((length == 1 && dir[start] == '.') || (length == 2 && dir[start] == '.' && dir[start + 1] == '.'))
        return 1;
    for (size_t i = 0; i < length; i++) out[i] = (char)cp437_upper((uint8_t)dir[start + i]);
    out[length] = 0;
    return 0;
}

bool made_in_this_run(const char* name) {
    if (all_made) return true;
    for (int16_t i = 0; i < run_dir_count; i++)
        if (strcmp(run_dirs[i], name) == 0) return true;
    return false;
}

void remember_made(const char* name) {
    if (made_in_this_run(name) || run_dir_count >= RUN_DIRS_MAX) return;
    memcpy(run_dirs[run_dir_count++], name, strlen(name) + 1);
}

// A name that backup_rank accepts fits BACKUP_NAME_SIZE.
void copy_backup_name(char* out, const char* name) {
    size_t length = strlen(name);
    if (length >= BACKUP_NAME_SIZE) length = BACKUP_NAME_SIZE - 1;
    memcpy(out, name, length);
    out[length] = 0;
}

bool is_digits(const char* p, int count) {
    for (int i = 0; i < count; i++)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

// The place of a backup's name among those of its second: 1 for the plain
// time, 2 to 99 for the suffixes; 0 when the name is no backup's.
int backup_rank(const char* name) {
    if (strlen(name) < STAMP_LENGTH || !is_digits(name, 8) || name[8] != '-' || !is_digits(name + 9, 6))
        return 0;
    const char* rest = name + STAMP_LENGTH;
    if (*rest == 0) return 1;
    if (*rest != '-') return 0;
    size_t digits = strlen(rest + 1);
    if (digits < 1 || digits > 2 || !is_digits(rest + 1, (int)digits) || rest[1] == '0') return 0;
    int rank = atoi(rest + 1);
    return rank >= 2 ? rank : 0;
}

// Newer first: the later time, and within one second the higher suffix.
int compare_newest_first(const void* a, const void* b) {
    const char* x = (const char*)a;
    const char* y = (const char*)b;
    int by_time = strncmp(y, x, STAMP_LENGTH);
    if (by_time != 0) return by_time;
    return backup_rank(y) - backup_rank(x);
}

// The time of day and the date read together: a date read across midnight
// would be a day off.
void form_stamp(char* out) {
    int h = 0, m = 0, s = 0, dow = 0, day = 0, month = 0, year = 0;
    for (int tries = 0; tries < 3; tries++) {
        get_host_time(&h, &m, &s);
        get_host_date(&dow, &day, &month, &year);
        int h2, m2, s2;
        get_host_time(&h2, &m2, &s2);
        if (h2 == h && m2 == m && s2 == s) break;
    }
    snprintf(out, BACKUP_NAME_SIZE, "%04u%02u%02u-%02u%02u%02u", (unsigned)year % 10000u, (unsigned)month % 100u,
             (unsigned)day % 100u, (unsigned)h % 100u, (unsigned)m % 100u, (unsigned)s % 100u);
}

// first, then second (with sep between when it is not null), into out of
// BACKUP_PATH_SIZE bytes. false when that would not fit: a path cut short
// would name another file.
bool join_texts(char* out, const char* first, const char* sep, const char* second) {
    size_t a = strlen(first), b = sep ? strlen(sep) : 0, c = strlen(second);
    if (a + b + c >= BACKUP_PATH_SIZE) return false;
    memcpy(out, first, a);
    if (b) memcpy(out + a, sep, b);
    memcpy(out + a + b, second, c + 1);
    return true;
}

bool join_path(char* out, const char* folder, const char* name) {
    return join_texts(out, folder, "\\", name);
}

// Every entry of a folder, however many (malloc'd; the caller frees it):
// the count, or -1 when it cannot be read.
int read_folder(const char* folder, DosDirEntry** entries) {
    *entries = nullptr;
    int room = 64;
    for (;;) {
        DosDirEntry* list = (DosDirEntry*)malloc(sizeof(DosDirEntry) * (size_t)room);
        if (!list) return -1;
        int found = dos_list_dir(folder, list, room);
        if (found < 0) {
            free(list);
            return -1;
        }
        if (found <= room) {
            *entries = list;
            return found;
        }
        free(list);
        room = found + 16;
    }
}

// Removes a folder of files: its files, then the folder. A failure is not
// reported; what stays is looked at again by the next backup.
void remove_folder(const char* folder) {
    DosDirEntry* entries;
    int found = read_folder(folder, &entries);
    for (int i = 0; i < found; i++) {
        if (entries[i].is_dir) continue;
        char path[BACKUP_PATH_SIZE];
        if (join_path(path, folder, entries[i].name)) dos_remove(path);
    }
    free(entries);
    dos_remove_dir(folder);
}

// Removes a backup: first renamed to a name that is no backup's, so that a
// removal cut short leaves no backup with files missing (the next backup
// takes the rest away), then emptied. Nothing happens when the rename fails.
void remove_backup(const char* folder) {
    char doomed[BACKUP_PATH_SIZE];
    if (!join_texts(doomed, folder, nullptr, temp_folder_ending)) return;
    if (dos_dir_exists(doomed)) remove_folder(doomed);
    if (dos_rename_dir(folder, doomed) != 0) return;
    remove_folder(doomed);
}

// Makes a folder unless it is one already. 0 it is there.
int16_t make_folder(const char* path) {
    if (dos_dir_exists(path)) return 0;
    return dos_make_dir(path) == 0 ? 0 : 1;
}

// Copies the file from into the folder under name: written as a temporary
// file, synced, closed and then renamed. 0 copied whole.
int16_t copy_into_folder(const char* from, const char* folder, const char* name) {
    char temp[BACKUP_PATH_SIZE], final_path[BACKUP_PATH_SIZE];
    if (!join_path(temp, folder, temp_file_name) || !join_path(final_path, folder, name)) return 1;
    DosFile* in = dos_open(from, "rb");
    if (!in) return 1;
    DosFile* out = dos_open(temp, "wb");
    if (!out) {
        dos_close(in);
        return 1;
    }
    long length = dos_length(in);
    bool ok = length >= 0;
    uint8_t block[COPY_BLOCK];
    long left = length;
    while (ok && left > 0) {
        size_t want = left < (long)sizeof block ? (size_t)left : sizeof block;
        if (dos_read(block, want, in) != want || dos_write(block, want, out) != want) ok = false;
        left -= (long)want;
    }
    // Nothing may follow what the length said: a file that grew meanwhile
    // would be cut.
    if (ok && dos_getc(in) != -1) ok = false;
    if (ok && dos_sync(out) != 0) ok = false;
    if (dos_close(out) != 0) ok = false;
    dos_close(in);
    if (ok && dos_rename(temp, final_path) != 0) ok = false;
    if (!ok) dos_remove(temp);
    return ok ? 0 : 1;
}

// The order a backup was made in: the number in its BACKUP.SEQ, 0 when it
// has none (a backup of an older version).
long read_sequence(const char* folder) {
    char path[BACKUP_PATH_SIZE];
    if (!join_path(path, folder, sequence_file_name)) return 0;
    uint8_t* bytes;
    size_t length;
    if (dos_peek_file(path, 64, &bytes, &length) != 0) return 0;
    long n = 0;
    for (size_t i = 0; i < length && i < 12 && bytes[i] >= '0' && bytes[i] <= '9'; i++) n = n * 10 + (bytes[i] - '0');
    free(bytes);
    return n;
}

// A backup as found in a slot folder.
struct Found {
    char name[BACKUP_NAME_SIZE];
    char folder[BACKUP_PATH_SIZE];  // its whole path
    long sequence;
};

// Newer first: the later made, and among backups of an older version
// (sequence 0), the later time and within one second the higher suffix.
int compare_found(const void* a, const void* b) {
    const Found* x = (const Found*)a;
    const Found* y = (const Found*)b;
    if (x->sequence != y->sequence) return x->sequence < y->sequence ? 1 : -1;
    return compare_newest_first(x->name, y->name);
}

// The backups in slot_folder appended to *list (grown with realloc), and
// the folders left by a backup cut short removed when tidy. The count
// added, or -1 when the folder cannot be read.
int gather_backups(const char* slot_folder, Found** list, int* count, bool tidy) {
    if (!dos_dir_exists(slot_folder)) return 0;
    DosDirEntry* entries;
    int found = read_folder(slot_folder, &entries);
    if (found < 0) return -1;
    int added = 0;
    for (int i = 0; i < found; i++) {
        if (!entries[i].is_dir) continue;
        const char* name = entries[i].name;
        size_t length = strlen(name);
        size_t ending = sizeof temp_folder_ending - 1;
        char path[BACKUP_PATH_SIZE];
        if (!join_path(path, slot_folder, name)) continue;
        if (length > ending && strcmp(name + length - ending, temp_folder_ending) == 0) {
            if (tidy) remove_folder(path);
            continue;
        }
        if (backup_rank(name) == 0) continue;
        Found* grown = (Found*)realloc(*list, sizeof(Found) * (size_t)(*count + 1));
        if (!grown) break;
        *list = grown;
        Found& f = (*list)[(*count)++];
        copy_backup_name(f.name, name);
        memcpy(f.folder, path, strlen(path) + 1);
        f.sequence = read_sequence(path);
        added++;
    }
    free(entries);
    return added;
}

// Removes the backups beyond the BACKUPS_KEPT made last. The backup spared
// (null or a folder) stays and counts among those kept wherever it sorts.
void prune_folder(const char* slot_folder, const char* spared) {
    Found* list = nullptr;
    int count = 0;
    gather_backups(slot_folder, &list, &count, true);
    if (count > 1) qsort(list, (size_t)count, sizeof(Found), compare_found);
    auto is_spared = [spared](const Found& f) { return spared && strcmp(spared, f.folder) == 0; };
    int kept = 0;
    for (int i = 0; i < count; i++)
        if (is_spared(list[i])) kept++;
    for (int i = 0; i < count; i++) {
        if (is_spared(list[i])) continue;
        if (kept < BACKUPS_KEPT) {
            kept++;
            continue;
        }
        remove_backup(list[i].folder);
    }
    free(list);
}

// The highest place among the backups of the second stamp in the folder
// (0 when it has none): a new one goes behind it.
int highest_rank(const char* slot_folder, const char* stamp) {
    DosDirEntry* entries;
    int found = read_folder(slot_folder, &entries);
    int highest = 0;
    for (int i = 0; i < found; i++) {
        const char* name = entries[i].name;
        size_t length = strlen(name);
        size_t ending = sizeof temp_folder_ending - 1;
        char bare[BACKUP_NAME_SIZE];
        if (length > ending && strcmp(name + length - ending, temp_folder_ending) == 0) length -= ending;
        if (length >= BACKUP_NAME_SIZE) continue;
        memcpy(bare, name, length);
        bare[length] = 0;
        int rank = backup_rank(bare);
        if (rank > highest && strncmp(bare, stamp, STAMP_LENGTH) == 0) highest = rank;
    }
    free(entries);
    return highest;
}

// The slot folders of dir's backups in both places: in KORBAK of the game
// directory, and in the player's own place. false for one that cannot be
// formed.
bool form_slot_folder(char* out, const char* dir, bool own) {
    char name[DIR_NAME_SIZE];
    if (form_dir_name(name, dir) != 0) return false;
    if (!own) return join_path(out, backup_root, name);
    char place[BACKUP_PATH_SIZE];
    if (form_own_place(place, sizeof place) != 0) return false;
    return join_path(out, place, name);
}

// The highest sequence among dir's backups in both places.
long highest_sequence(const char* dir) {
    long highest = 0;
    for (int own = 0; own <= 1; own++) {
        char slot_folder[BACKUP_PATH_SIZE];
        if (!form_slot_folder(slot_folder, dir, own == 1)) continue;
        Found* list = nullptr;
        int count = 0;
        gather_backups(slot_folder, &list, &count, false);
        for (int i = 0; i < count; i++)
            if (list[i].sequence > highest) highest = list[i].sequence;
        free(list);
    }
    return highest;
}

// The slot folder new backups of dir go to, made when missing: in KORBAK of
// the game directory where it can be, otherwise in the player's own place.
// 0, or 1 when neither can be had.
int16_t writable_slot_folder(const char* dir, char* out) {
    char folder[BACKUP_PATH_SIZE];
    if (form_slot_folder(folder, dir, false) && make_folder(backup_root) == 0 && make_folder(folder) == 0 &&
        dos_dir_writable(folder)) {
        memcpy(out, folder, strlen(folder) + 1);
        return 0;
    }
    if (form_slot_folder(folder, dir, true) && dos_make_dirs(folder) == 0 && dos_dir_writable(folder)) {
        memcpy(out, folder, strlen(folder) + 1);
        return 0;
    }
    return 1;
}

// Writes the sequence file into a backup being built. 0 ok.
int16_t write_sequence(const char* folder, long sequence) {
    char temp[BACKUP_PATH_SIZE], final_path[BACKUP_PATH_SIZE];
    if (!join_path(temp, folder, temp_file_name) || !join_path(final_path, folder, sequence_file_name)) return 1;
    char text[24];
    int length = snprintf(text, sizeof text, "%ld\r\n", sequence);
    DosFile* out = dos_open(temp, "wb");
    if (!out) return 1;
    bool ok = dos_write(text, (size_t)length, out) == (size_t)length && dos_sync(out) == 0;
    if (dos_close(out) != 0) ok = false;
    if (ok && dos_rename(temp, final_path) != 0) ok = false;
    if (!ok) dos_remove(temp);
    return ok ? 0 : 1;
}

// Makes a backup of dir now, under the lock the caller holds; its folder
// into made_path (BACKUP_PATH_SIZE bytes; "" when dir holds no game file).
// Nothing is pruned here. 0 made, 1 not (nothing is left of the attempt).
int16_t make_backup(const char* dir, char* made_path) {
    char name[DIR_NAME_SIZE];
    if (form_dir_name(name, dir) != 0) return 1;
    made_path[0] = 0;
    // A directory without any game file has nothing to lose: an empty
    // backup would only be listed, and putting it back would change nothing.
    bool any = false;
    for (const char* file : game_file_names) {
        char from[GAME_PATH_SIZE];
        form_game_path(from, dir, file);
        if (dos_file_exists(from)) any = true;
    }
    if (!any) {
        remember_made(name);
        return 0;
    }
    char slot_folder[BACKUP_PATH_SIZE];
    if (writable_slot_folder(dir, slot_folder) != 0) return 1;
    Found* ignored = nullptr;
    int ignored_count = 0;
    gather_backups(slot_folder, &ignored, &ignored_count, true);  // takes folders cut short away
    free(ignored);
    long sequence = highest_sequence(dir) + 1;

    // The backup's name: the time, and a suffix when that second has one.
    char stamp[BACKUP_NAME_SIZE], backup_name[BACKUP_NAME_SIZE];
    char final_folder[BACKUP_PATH_SIZE], temp_folder[BACKUP_PATH_SIZE];
    form_stamp(stamp);
    int rank = highest_rank(slot_folder, stamp) + 1;
    for (;; rank++) {
        if (rank > LAST_SUFFIX) return 1;
        memcpy(backup_name, stamp, STAMP_LENGTH + 1);
        if (rank > 1) {
            backup_name[STAMP_LENGTH] = '-';
            snprintf(backup_name + STAMP_LENGTH + 1, 3, "%u", (unsigned)rank % 100u);
        }
        if (!join_path(final_folder, slot_folder, backup_name)) return 1;
        if (!dos_dir_exists(final_folder) && !dos_file_exists(final_folder)) break;
    }
    if (!join_texts(temp_folder, final_folder, nullptr, temp_folder_ending)) return 1;
    if (dos_make_dir(temp_folder) != 0) return 1;

    bool ok = true;
    for (const char* file : game_file_names) {
        char from[GAME_PATH_SIZE];
        form_game_path(from, dir, file);
        if (!dos_file_exists(from)) continue;
        if (copy_into_folder(from, temp_folder, file) != 0) {
            ok = false;
            break;
        }
    }
    if (ok && write_sequence(temp_folder, sequence) != 0) ok = false;
    // The folder's own entries reach the disk before it takes its name.
    if (ok && dos_sync_dir_of(final_folder) != 0) ok = false;
    if (!ok || dos_rename_dir(temp_folder, final_folder) != 0) {
        remove_folder(temp_folder);
        return 1;
    }
    remember_made(name);
    memcpy(made_path, final_folder, strlen(final_folder) + 1);
    return 0;
}

// The backup made for the save going on in this run (its folder), taken
// away again when the save changed nothing.
char save_backup[BACKUP_PATH_SIZE];
char save_backup_dir[DIR_NAME_SIZE];

void forget_made(const char* name) {
    for (int16_t i = 0; i < run_dir_count; i++) {
        if (strcmp(run_dirs[i], name) == 0) {
            memmove(run_dirs[i], run_dirs[i + 1], sizeof run_dirs[0] * (size_t)(run_dir_count - i - 1));
            run_dir_count--;
            return;
        }
    }
}

// The slot folder that holds a backup's folder: the path up to its last
// separator.
void slot_folder_of(char* out, const char* folder) {
    memcpy(out, folder, strlen(folder) + 1);
    char* end = out;
    for (char* p = out; *p; p++)
        if (*p == '\\' || *p == '/') end = p;
    *end = 0;
}

}  // namespace

void tidy_backups(const char* dir) {
    for (int own = 0; own <= 1; own++) {
        char slot_folder[BACKUP_PATH_SIZE];
        if (!form_slot_folder(slot_folder, dir, own == 1)) continue;
        Found* list = nullptr;
        int count = 0;
        gather_backups(slot_folder, &list, &count, true);
        free(list);
    }
}

int16_t form_backup_folder(char* out, const char* dir) {
    return form_slot_folder(out, dir, false) ? 0 : 1;
}

int16_t back_up_game(const char* dir, char* made_path) {
    char made[BACKUP_PATH_SIZE];
    if (lock_game_dir() != 0) return 1;
    int16_t result = make_backup(dir, made);
    if (result == 0 && made[0]) {
        char slot_folder[BACKUP_PATH_SIZE];
        slot_folder_of(slot_folder, made);
        prune_folder(slot_folder, made);
    }
    unlock_game_dir();
    if (made_path) memcpy(made_path, made, strlen(made) + 1);
    return result;
}

int16_t back_up_game_once(const char* dir) {
    char name[DIR_NAME_SIZE];
    if (form_dir_name(name, dir) != 0) return all_made ? 0 : 1;
    if (made_in_this_run(name)) return 0;
    return back_up_game(dir, nullptr);
}

int16_t begin_save(const char* dir, const char* const* names, int count) {
    save_backup[0] = 0;
    save_backup_dir[0] = 0;
    int16_t locked = lock_game_dir();
    if (locked != 0) return locked == 1 ? SAVE_LOCKED : SAVE_NOT_CREATED;
    // Each file still holds what the editor read; where one does not, the
    // player says whether to save over it, with the lock let go meanwhile.
    bool force = false;
    for (int i = 0; i < count; i++) {
        char path[GAME_PATH_SIZE];
        form_game_path(path, dir, names[i]);
        if (!changed_since_read(path)) continue;
        unlock_game_dir();
        if (!ask_save_over_changed(path)) return SAVE_DECLINED;
        locked = lock_game_dir();
        if (locked != 0) return locked == 1 ? SAVE_LOCKED : SAVE_NOT_CREATED;
        force = true;
        break;
    }
    char name[DIR_NAME_SIZE];
    bool named = form_dir_name(name, dir) == 0;
    if (!named && !all_made) {
        unlock_game_dir();
        return SAVE_NO_BACKUP;
    }
    // The game as it is now goes into a backup first: once a run, and again
    // whenever the player saves over what another program wrote.
    if (named && (force || !made_in_this_run(name))) {
        if (make_backup(dir, save_backup) != 0) {
            unlock_game_dir();
            return SAVE_NO_BACKUP;
        }
        memcpy(save_backup_dir, name, strlen(name) + 1);
    }
    return SAVE_OK;
}

void end_save(const char* dir, const char* const* names, int count, bool changed) {
    if (save_backup[0]) {
        char slot_folder[BACKUP_PATH_SIZE];
        slot_folder_of(slot_folder, save_backup);
        if (changed) {
            // The save that made it is done: only now do the oldest go.
            prune_folder(slot_folder, save_backup);
        } else {
            // Nothing changed: the game is as this backup holds it, and a
            // failed save is no reason to push an older one out.
            remove_backup(save_backup);
            forget_made(save_backup_dir);
        }
    }
    save_backup[0] = 0;
    // After a write, what is on disk now is what the editor holds; after a
    // save that changed nothing, what it read still is.
    for (int i = 0; i < count && changed; i++) {
        char path[GAME_PATH_SIZE];
        form_game_path(path, dir, names[i]);
        uint8_t* bytes;
        size_t length;
        if (dos_peek_file(path, (size_t)1 << 26, &bytes, &length) == 0) remember_read(path, bytes, length);
        free(bytes);
    }
    unlock_game_dir();
}

void format_backup_failure(char* text, size_t size, const char* dir) {
    char name[DIR_NAME_SIZE];
    format_message_text(text, size, MSG_NO_BACKUP, form_dir_name(name, dir) == 0 ? name : dir, nullptr);
}

void show_backup_failure(const char* dir) {
    char text[256];
    format_backup_failure(text, sizeof text, dir);
    show_game_file_message(text);
}

int16_t list_backup_folders(const char* dir, BackupEntry** entries) {
    *entries = nullptr;
    Found* list = nullptr;
    int count = 0;
    bool read_any = false;
    for (int own = 0; own <= 1; own++) {
        char slot_folder[BACKUP_PATH_SIZE];
        if (!form_slot_folder(slot_folder, dir, own == 1)) continue;
        if (gather_backups(slot_folder, &list, &count, false) >= 0) read_any = true;
    }
    if (!read_any) {
        free(list);
        return -1;
    }
    if (count > 1) qsort(list, (size_t)count, sizeof(Found), compare_found);
    if (count > 0) {
        *entries = (BackupEntry*)malloc(sizeof(BackupEntry) * (size_t)count);
        if (!*entries) count = 0;
    }
    for (int i = 0; i < count; i++) {
        memcpy((*entries)[i].name, list[i].name, BACKUP_NAME_SIZE);
        memcpy((*entries)[i].folder, list[i].folder, BACKUP_PATH_SIZE);
    }
    free(list);
    return (int16_t)(count > 32767 ? 32767 : count);
}

int16_t list_backups(const char* dir, char (*names)[BACKUP_NAME_SIZE], int16_t max) {
    BackupEntry* entries;
    int16_t count = list_backup_folders(dir, &entries);
    if (count < 0) return -1;
    if (count > max) count = max;
    for (int i = 0; i < count; i++) memcpy(names[i], entries[i].name, BACKUP_NAME_SIZE);
    free(entries);
    return count;
}

void remember_game_files(const char* dir) {
    for (const char* file : game_file_names) {
        char path[GAME_PATH_SIZE];
        form_game_path(path, dir, file);
        uint8_t* bytes;
        size_t length;
        int read = dos_peek_file(path, (size_t)1 << 26, &bytes, &length);
        if (read > 2) read = 2;
        if (read == 1) remember_missing(path);
        else remember_read(path, bytes, read == 0 ? length : 0);
        free(bytes);
    }
}

namespace {

enum { RESTORED_MAX = sizeof game_file_names / sizeof game_file_names[0] };

struct HeldFile {
    const char* name;
    uint8_t* bytes;
    size_t length;
};

// The files of a restore: held in memory, then replaced one by one. Large,
// so kept out of the stack.
HeldFile held[RESTORED_MAX];
DosReplacement replacing[RESTORED_MAX];
char temp_names[RESTORED_MAX][16];

void release_held(int count) {
    for (int i = 0; i < count; i++) {
        free(held[i].bytes);
        held[i].bytes = nullptr;
    }
}

// Reads a whole file into a new buffer (malloc'd); 0 read.
int16_t read_whole(const char* path, uint8_t** bytes, size_t* length) {
    DosFile* file = dos_open(path, "rb");
    if (!file) return 1;
    long size = dos_length(file);
    uint8_t* buffer = size >= 0 ? (uint8_t*)malloc(size > 0 ? (size_t)size : 1) : nullptr;
    bool ok = buffer && dos_read(buffer, (size_t)size, file) == (size_t)size && dos_getc(file) == -1;
    if (dos_close(file) != 0) ok = false;
    if (!ok) {
        free(buffer);
        return 1;
    }
    *bytes = buffer;
    *length = (size_t)size;
    return 0;
}

// Reads the game files that the backup folder holds into `held`. 0, or 1
// with the path that cannot be read in where.
int16_t read_backup_files(const char* folder, int* count, char* where) {
    *count = 0;
    for (const char* file : game_file_names) {
        char path[BACKUP_PATH_SIZE];
        if (!join_path(path, folder, file)) return 1;
        if (!dos_file_exists(path)) continue;
        HeldFile& h = held[*count];
        h = HeldFile{file, nullptr, 0};
        if (read_whole(path, &h.bytes, &h.length) != 0) {
            memcpy(where, path, strlen(path) + 1);
            return 1;
        }
        (*count)++;
    }
    return 0;
}

// The temporary name of a game file while it is put back: SOLDIER.$$$.
void form_temp_name(char* out, const char* file) {
    size_t stem = strcspn(file, ".");
    memcpy(out, file, stem);
    memcpy(out + stem, ".$$$", 5);
}

bool replaced(int result) {
    return result == DOS_REPLACE_OK || result == DOS_REPLACE_UNCONFIRMED;
}

// Puts the held files in place of dir's: every new file is made before any
// takes its old one's place, the journal names them all before the first
// does, and when one cannot, those already replaced get their old contents
// back. RESTORE_DONE, RESTORE_NOT_WRITTEN (the path that failed in where)
// or RESTORE_HALF_DONE.
int16_t replace_game_files(const char* dir, int count, char* where) {
    char paths[RESTORED_MAX][GAME_PATH_SIZE];
    for (int i = 0; i < count; i++) form_game_path(paths[i], dir, held[i].name);
    int prepared = 0;
    for (; prepared < count; prepared++) {
        form_temp_name(temp_names[prepared], held[prepared].name);
        if (dos_prepare_replace(&replacing[prepared], paths[prepared], temp_names[prepared], held[prepared].bytes,
                                held[prepared].length) != DOS_REPLACE_OK)
            break;
    }
    int16_t result = RESTORE_DONE;
    JournalFile journal[RESTORED_MAX];
    for (int i = 0; i < prepared; i++) journal[i] = JournalFile{held[i].name, temp_names[i], &replacing[i]};
    if (prepared < count) {
        memcpy(where, paths[prepared], strlen(paths[prepared]) + 1);
        result = RESTORE_NOT_WRITTEN;
    } else if (write_journal(dir, journal, count) != 0) {
        memcpy(where, paths[0], strlen(paths[0]) + 1);
        result = RESTORE_NOT_WRITTEN;
    } else {
        int done = 0;
        while (done < count && replaced(dos_finish_replace(&replacing[done]))) done++;
        if (done < count) {
            memcpy(where, paths[done], strlen(paths[done]) + 1);
            result = RESTORE_NOT_WRITTEN;
            for (int i = done - 1; i >= 0; i--)
                if (!replaced(dos_undo_replace(&replacing[i]))) result = RESTORE_HALF_DONE;
        }
        // A restore half done keeps its journal: the next start puts the
        // files back as they were.
        if (result != RESTORE_HALF_DONE) remove_journal(dir);
    }
    for (int i = 0; i < prepared; i++) dos_release_replace(&replacing[i]);
    return result;
}

// The backup's folder: a folder path as listed, or a backup's name looked
// up in KORBAK and then in the player's own place.
bool find_backup_folder(const char* dir, const char* name, char* folder) {
    if (strchr(name, '\\') || strchr(name, '/')) return join_texts(folder, name, nullptr, "");
    for (int own = 0; own <= 1; own++) {
        char slot_folder[BACKUP_PATH_SIZE];
        if (!form_slot_folder(slot_folder, dir, own == 1) || !join_path(folder, slot_folder, name)) continue;
        if (dos_dir_exists(folder)) return true;
    }
    return form_slot_folder(folder, dir, false) && join_path(folder, folder, name);
}

}  // namespace

int16_t restore_backup(const char* dir, const char* name, char* where) {
    return restore_backup_checked(dir, name, where, 1);
}

int16_t restore_backup_checked(const char* dir, const char* name, char* where, int16_t over_changed) {
    where[0] = 0;
    char folder[BACKUP_PATH_SIZE];
    if (!find_backup_folder(dir, name, folder)) return RESTORE_UNREADABLE;
    int16_t locked = lock_game_dir();
    if (locked != 0) return locked == 1 ? RESTORE_LOCKED : RESTORE_NO_BACKUP;
    int count = 0;
    int16_t result = RESTORE_DONE;
    char made[BACKUP_PATH_SIZE] = "";
    if (read_backup_files(folder, &count, where) != 0) {
        result = RESTORE_UNREADABLE;
    } else if (count == 0) {
        // A folder without game files is no backup to put back.
        memcpy(where, folder, strlen(folder) + 1);
        result = RESTORE_UNREADABLE;
    } else {
        bool changed = false;
        for (const char* file : game_file_names) {
            char path[GAME_PATH_SIZE];
            form_game_path(path, dir, file);
            if (changed_since_read(path)) changed = true;
        }
        if (changed && !over_changed) {
            result = RESTORE_CHANGED;
        } else if (!dos_dir_exists(dir) && dos_make_dir(dir) != 0) {
            // The save directory was deleted: it is made again.
            char path[GAME_PATH_SIZE];
            form_game_path(path, dir, held[0].name);
            memcpy(where, path, strlen(path) + 1);
            result = RESTORE_NOT_WRITTEN;
        } else if (make_backup(dir, made) != 0) {
            char slot_folder[BACKUP_PATH_SIZE];
            if (!form_slot_folder(slot_folder, dir, false)) slot_folder[0] = 0;
            memcpy(where, slot_folder, strlen(slot_folder) + 1);
            result = RESTORE_NO_BACKUP;
        } else {
            result = replace_game_files(dir, count, where);
            // A restore that put nothing back leaves the game as the backup
            // just made holds it: that copy goes again, so that failed tries
            // do not push the player's older backups out. After a success
            // the oldest go, as after any backup; after a half-done one
            // nothing is removed.
            if (result == RESTORE_NOT_WRITTEN) {
                if (made[0]) remove_backup(made);
            } else if (result == RESTORE_DONE && made[0]) {
                char slot_folder[BACKUP_PATH_SIZE];
                slot_folder_of(slot_folder, made);
                prune_folder(slot_folder, made);
            }
            // Where the state before is: told after a success, and after a
            // failure that could not put everything back.
            if (result != RESTORE_NOT_WRITTEN && (made[0] || result == RESTORE_DONE))
                memcpy(where, made, strlen(made) + 1);
            if (result == RESTORE_DONE) remember_game_files(dir);
        }
    }
    release_held(count);
    unlock_game_dir();
    return result;
}

void format_backup_time(char* out, const char* name) {
    int rank = backup_rank(name);
    if (rank == 0) {
        join_texts(out, name, nullptr, "");
        return;
    }
    char text[BACKUP_PATH_SIZE];
    snprintf(text, sizeof text, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", name, name + 4, name + 6, name + 9, name + 11,
             name + 13);
    if (rank > 1) snprintf(text + strlen(text), 8, " (%d)", rank % 100);
    memcpy(out, text, strlen(text) + 1);
}

void forget_backups(void) {
    run_dir_count = 0;
    all_made = 0;
}

void set_backups_made(int16_t made) {
    all_made = made ? 1 : 0;
}
