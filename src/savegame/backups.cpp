// Backups of the saved games: made, listed, ordered and pruned.
#include "savegame/backups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/gamefile.h"
#include "savegame/lock.h"
#include "savegame/names.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"

const char backup_root[] = "KORBAK";

namespace {

enum {
    RUN_DIRS_MAX = 16,      // directories remembered as backed up in a run
    STAMP_LENGTH = 15,      // YYYYMMDD-HHMMSS
    LAST_SUFFIX = 99,       // backups in one second: -2 up to -99
    SEQUENCE_FILE_MAX = SEQUENCE_DIGITS + 2,
    COPY_TRIES = 3,
    // The largest game file copied; a larger one is no game's.
    COPY_MAX = 1 << 24
};

const int64_t SEQUENCE_LAST = 999999999999999999LL;  // SEQUENCE_DIGITS nines

const char temp_folder_ending[] = ".NEW";
const char temp_file_name[] = "BACKUP.$$$";
// In each backup: the order it was made in, a decimal number (a backup of
// an older version has none, and counts as made before every other).
const char sequence_file_name[] = "BACKUP.SEQ";
// Where a folder cannot be renamed, a backup is built and removed under its
// own name, with this file in it for as long as it is not whole: made (and
// on the disk) before anything else goes in, removed after everything else
// is on the disk, made first again when the backup goes.
const char marker_file_name[] = "BACKUP.NEW";

char run_dirs[RUN_DIRS_MAX][SLOT_DIR_NAME_SIZE];
int16_t run_dir_count;
int16_t all_made;
int16_t place_problem;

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
int compare_newest_first(const char* x, const char* y) {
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
    memmove(out, first, a);
    if (b) memcpy(out + a, sep, b);
    memmove(out + a + b, second, c + 1);
    return true;
}

bool join_path(char* out, const char* folder, const char* name) {
    const char separator[2] = {pick_separator(folder), 0};
    return join_texts(out, folder, separator, name);
}

bool ends_with_temp(const char* name) {
    size_t length = strlen(name), ending = sizeof temp_folder_ending - 1;
    return length > ending && strcmp(name + length - ending, temp_folder_ending) == 0;
}

// What has been said on the console in this run, each place once (by the
// digest of its path); once the table is full, nothing more is said.
enum { SAID_KEPT = 256, LEFT_ALONE_NAMED = 3 };
uint64_t said[SAID_KEPT];
int said_count;

// true the first time for a place: it is to be said now.
bool first_time_said(const char* what, const char* path) {
    uint64_t d = digest_bytes((const uint8_t*)what, strlen(what)) ^ digest_bytes((const uint8_t*)path, strlen(path));
    for (int i = 0; i < said_count; i++)
        if (said[i] == d) return false;
    if (said_count >= SAID_KEPT) return false;
    said[said_count++] = d;
    return true;
}

// Said once on the console: what stands where a backup or a file of one
// should be, and stays as it is.
void say_left_alone(const char* path) {
    if (!first_time_said("left", path)) return;
    char text[BACKUP_PATH_SIZE + 128];
    format_message_text(text, sizeof text, MSG_LEFT_ALONE, path, nullptr);
    console_printf("\n%s\n", text);
}

// After the first few named: how many more stay in the folder.
void say_more_left_alone(const char* folder, int more) {
    if (more <= 0 || !first_time_said("more", folder)) return;
    char count[16];
    snprintf(count, sizeof count, "%d", more);
    const char* texts[2] = {folder, count};
    char text[BACKUP_PATH_SIZE + 128];
    format_message_texts(text, sizeof text, MSG_MORE_LEFT_ALONE, texts, 2);
    console_printf("\n%s\n", text);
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

// A name as the file system matches it: without regard to case.
bool same_name(const char* name, const char* ours) {
    char upper[DOS_NAME_SIZE];
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof upper; i++) upper[i] = (char)cp437_upper((uint8_t)name[i]);
    upper[i] = 0;
    return strcmp(upper, ours) == 0;
}

// A file a backup holds: a game file, BACKUP.SEQ or our temporary file
// (the marker is one too, and goes last).
bool is_backup_file(const char* name) {
    for (const char* f : game_file_names)
        if (same_name(name, f)) return true;
    return same_name(name, sequence_file_name) || same_name(name, temp_file_name);
}

// Something of that name is in the folder, whatever it is (a file, a
// folder, a link), or what is there cannot be looked at.
bool holds_name(const char* folder, const char* name) {
    char path[BACKUP_PATH_SIZE];
    if (!join_path(path, folder, name)) return true;
    return dos_name_taken(path) != 0;
}

// Empties a backup's folder of what a backup holds, then removes it when it
// is empty. Anything else stays, and is said. A marker goes only once
// everything else of ours is gone and that is on the disk: a removal cut
// short leaves the folder marked. A failure is not reported; what stays is
// looked at again by the next backup.
void remove_folder(const char* folder) {
    DosDirEntry* entries;
    int found = read_folder(folder, &entries);
    int left = 0;
    bool marked = false, all_gone = true;
    for (int i = 0; i < found; i++) {
        char path[BACKUP_PATH_SIZE];
        if (!join_path(path, folder, entries[i].name)) continue;
        bool plain_file = entries[i].is_file && !entries[i].is_link;
        if (plain_file && same_name(entries[i].name, marker_file_name)) marked = true;
        else if (plain_file && is_backup_file(entries[i].name)) all_gone = dos_remove(path) == 0 && all_gone;
        else if (++left <= LEFT_ALONE_NAMED) say_left_alone(path);
    }
    free(entries);
    say_more_left_alone(folder, left - LEFT_ALONE_NAMED);
    if (marked) {
        char marker[BACKUP_PATH_SIZE];
        if (!all_gone || !join_path(marker, folder, marker_file_name) || dos_sync_dir_of(marker) != 0 ||
            dos_remove(marker) != 0)
            return;
    }
    if (found >= 0) dos_remove_dir(folder);
}

// Marks a backup's folder as not whole (see marker_file_name), the marker
// on the disk when this returns 0. A folder marked already stays so.
int16_t mark_folder(const char* folder) {
    if (holds_name(folder, marker_file_name)) return 0;
    char marker[BACKUP_PATH_SIZE];
    if (!join_path(marker, folder, marker_file_name)) return 1;
    DosFile* out = dos_create(marker, 0600);
    if (!out) return 1;
    bool ok = dos_sync(out) == 0;
    if (dos_close(out) != 0) ok = false;
    return ok && dos_sync_dir_of(marker) == 0 ? 0 : 1;
}

// The backup built under its own name is whole: its marker goes, and the
// folder is synced. 0 done; as with a folder's rename, a failed sync leaves
// it done (the backup is whole, whether or not the disk holds that yet).
int16_t unmark_folder(const char* folder) {
    char marker[BACKUP_PATH_SIZE];
    if (!join_path(marker, folder, marker_file_name) || dos_remove(marker) != 0) return 1;
    dos_sync_dir_of(marker);
    return 0;
}

// Makes a folder unless it is one already, with no more than the
// permission bits in mode, and syncs the folder that holds it. 0 it is
// there (and on the disk when made now).
int16_t make_folder(const char* path, unsigned mode) {
    if (dos_dir_exists(path)) return 0;
    return dos_make_dir(path, mode) == 0 && !dos_dir_sync_failed() ? 0 : 1;
}

// The permission bits a backup's folders get at most: those of the save
// directory, so that its backups are no more open than it is (0700 when
// they cannot be told); the owner keeps every right to his own folder.
unsigned folder_mode_for(const char* dir) {
    int mode = dos_mode_of(dir);
    return mode < 0 ? 0700u : ((unsigned)mode & 0777u) | 0700u;
}

// The permission bits a game file's copy gets: the game file's own (0600
// when they cannot be told).
unsigned file_mode_for(const char* path) {
    int mode = dos_mode_of(path);
    return mode < 0 ? 0600u : (unsigned)mode & 0666u;
}

// Writes bytes as the file name in folder, with no more than the permission
// bits in mode: a temporary file, synced, closed and then renamed. 0
// written whole.
int16_t write_into_folder(const char* folder, const char* name, const uint8_t* bytes, size_t length,
                          unsigned mode) {
    char temp[BACKUP_PATH_SIZE], final_path[BACKUP_PATH_SIZE];
    if (!join_path(temp, folder, temp_file_name) || !join_path(final_path, folder, name)) return 1;
    DosFile* out = dos_create(temp, mode);
    if (!out) return 1;
    bool ok = dos_write(bytes, length, out) == length && dos_sync(out) == 0;
    if (dos_close(out) != 0) ok = false;
    if (ok && (dos_rename(temp, final_path) != 0 || dos_dir_sync_failed())) ok = false;
    if (!ok) dos_remove(temp);
    return ok ? 0 : 1;
}

// Reads a game file whole for its copy: 0 read, 1 missing, 2 not (it
// cannot be read, is no regular file or is too long for one).
int read_game_file(const char* path, uint8_t** bytes, size_t* length) {
    return read_whole_file(path, COPY_MAX, bytes, length);
}

// Copies the game file from into the folder under name. It is read whole,
// written and then read again: a file that changed while it was copied (the
// game writing it) is copied again, and after a few tries it counts as not
// copied. 0 copied whole; 2 the file is gone (nothing to copy).
int16_t copy_into_folder(const char* from, const char* folder, const char* name) {
    for (int tries = 0; tries < COPY_TRIES; tries++) {
        uint8_t* bytes;
        size_t length;
        unsigned mode = file_mode_for(from);
        int state = read_game_file(from, &bytes, &length);
        if (state != 0) return state == 1 ? 2 : 1;
        int16_t written = write_into_folder(folder, name, bytes, length, mode);
        uint64_t digest = digest_bytes(bytes, length);
        free(bytes);
        if (written != 0) return 1;
        // Looked at again: a look, no step of the copy.
        uint8_t* again = nullptr;
        size_t again_length = 0;
        state = dos_peek_file(from, COPY_MAX, &again, &again_length);
        bool same = state == 0 && again_length == length && digest_bytes(again, again_length) == digest;
        free(again);
        if (same) return 0;
    }
    return 1;
}

}  // namespace

int64_t parse_backup_sequence(const uint8_t* bytes, size_t length) {
    size_t digits = length;
    if (digits >= 2 && bytes[digits - 2] == '\r' && bytes[digits - 1] == '\n') digits -= 2;
    if (digits < 1 || digits > SEQUENCE_DIGITS) return 0;
    int64_t n = 0;
    for (size_t i = 0; i < digits; i++) {
        if (bytes[i] < '0' || bytes[i] > '9') return 0;
        n = n * 10 + (bytes[i] - '0');
    }
    return n;
}

namespace {

// The order a backup was made in: the number in its BACKUP.SEQ, 0 when it
// has none (a backup of an older version) or it is damaged.
int64_t read_sequence(const char* folder) {
    char path[BACKUP_PATH_SIZE];
    if (!join_path(path, folder, sequence_file_name)) return 0;
    uint8_t* bytes = nullptr;
    size_t length = 0;
    int64_t n = 0;
    if (dos_peek_file(path, SEQUENCE_FILE_MAX, &bytes, &length) == 0) n = parse_backup_sequence(bytes, length);
    free(bytes);
    return n;
}

// Writes the sequence file into a backup being built, as parse_backup_sequence
// reads it. 0 ok.
int16_t write_sequence(const char* folder, int64_t sequence, unsigned folder_mode) {
    if (sequence < 1) sequence = 1;
    if (sequence > SEQUENCE_LAST) sequence = SEQUENCE_LAST;
    char text[SEQUENCE_FILE_MAX + 1];
    int length = snprintf(text, sizeof text, "%lld\r\n", (long long)sequence);
    return write_into_folder(folder, sequence_file_name, (const uint8_t*)text, (size_t)length, folder_mode & 0666u);
}

// What a folder with a backup's name holds: a backup; one being made or
// removed (marked); or none at all, neither a game file nor BACKUP.SEQ (a
// folder made and cut short before its marker, or left once it went, with
// nothing in it but what is not a backup's).
enum FolderState { FOLDER_BACKUP, FOLDER_MARKED, FOLDER_NO_BACKUP };

FolderState look_at_folder(const char* folder) {
    if (holds_name(folder, marker_file_name)) return FOLDER_MARKED;
    // Only files count: a link under a game file's name is none of a backup.
    auto holds_file = [folder](const char* name) {
        char path[BACKUP_PATH_SIZE];
        return join_path(path, folder, name) && dos_file_exists(path);
    };
    if (holds_file(sequence_file_name)) return FOLDER_BACKUP;
    for (const char* f : game_file_names)
        if (holds_file(f)) return FOLDER_BACKUP;
    return FOLDER_NO_BACKUP;
}

// A backup as found in a slot folder.
struct Found {
    char name[BACKUP_NAME_SIZE];
    char folder[BACKUP_PATH_SIZE];  // its whole path
    int64_t sequence;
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
// the folders left by a backup cut short (....NEW, marked, or holding no
// file of a backup) removed when tidy. The count
// added, or -1 when the folder cannot be read. Links are never backups.
int gather_backups(const char* slot_folder, Found** list, int* count, bool tidy) {
    if (!dos_dir_exists(slot_folder)) return 0;
    DosDirEntry* entries;
    int found = read_folder(slot_folder, &entries);
    if (found < 0) return -1;
    int added = 0;
    for (int i = 0; i < found; i++) {
        const char* name = entries[i].name;
        char path[BACKUP_PATH_SIZE];
        if (!join_path(path, slot_folder, name)) continue;
        bool ours = ends_with_temp(name) || backup_rank(name) != 0;
        if (entries[i].is_link || !entries[i].is_dir) {
            if (ours && tidy) say_left_alone(path);
            continue;
        }
        if (ends_with_temp(name)) {
            if (tidy) remove_folder(path);
            continue;
        }
        if (backup_rank(name) == 0) continue;
        if (look_at_folder(path) != FOLDER_BACKUP) {
            if (tidy) remove_folder(path);
            continue;
        }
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

// The slot folders of dir's backups in both places: in KORBAK of the game
// directory, and in the player's own place (only when it may be used: there,
// not a link, the user's own, nobody else may write it). false for one that
// cannot be formed or used.
bool form_slot_folder(char* out, const char* dir, bool own) {
    char name[SLOT_DIR_NAME_SIZE];
    if (form_slot_name(name, sizeof name, dir) != 0) return false;
    if (!own) return join_path(out, backup_root, name);
    char place[BACKUP_PATH_SIZE];
    if (check_own_place(place, sizeof place) != OWN_PLACE_OK) return false;
    return join_path(out, place, name);
}

// Every backup of dir in both places, newest-made first (malloc'd list).
// The count, or -1 when neither place could be read.
int gather_all(const char* dir, Found** list, bool tidy) {
    *list = nullptr;
    int count = 0;
    bool read_any = false;
    for (int own = 0; own <= 1; own++) {
        char slot_folder[BACKUP_PATH_SIZE];
        if (!form_slot_folder(slot_folder, dir, own == 1)) continue;
        if (gather_backups(slot_folder, list, &count, tidy) >= 0) read_any = true;
    }
    if (!read_any) return -1;
    if (count > 1) qsort(*list, (size_t)count, sizeof(Found), compare_found);
    return count;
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
        if (ends_with_temp(name)) length -= sizeof temp_folder_ending - 1;
        if (length >= BACKUP_NAME_SIZE) continue;
        char bare[BACKUP_NAME_SIZE];
        memcpy(bare, name, length);
        bare[length] = 0;
        int rank = backup_rank(bare);
        if (rank > highest && strncmp(bare, stamp, STAMP_LENGTH) == 0) highest = rank;
    }
    free(entries);
    return highest;
}

// The highest sequence among dir's backups in both places.
int64_t highest_sequence(const char* dir) {
    Found* list;
    int count = gather_all(dir, &list, false);
    int64_t highest = 0;
    for (int i = 0; i < count; i++)
        if (list[i].sequence > highest) highest = list[i].sequence;
    free(list);
    return highest;
}

// The slot folder new backups of dir go to, made when missing: in KORBAK of
// the game directory where it can be, otherwise in the player's own place
// (made 0700 when missing, used only when it is the user's own). 0, or 1
// when neither can be had.
int16_t writable_slot_folder(const char* dir, unsigned mode, char* out) {
    char name[SLOT_DIR_NAME_SIZE];
    if (form_slot_name(name, sizeof name, dir) != 0) return 1;
    char folder[BACKUP_PATH_SIZE];
    if (join_path(folder, backup_root, name) && make_folder(backup_root, mode) == 0 && make_folder(folder, mode) == 0 &&
        dos_dir_writable(folder)) {
        memcpy(out, folder, strlen(folder) + 1);
        return 0;
    }
    char place[BACKUP_PATH_SIZE];
    place_problem = open_own_place(place, sizeof place);
    if (place_problem != OWN_PLACE_OK) return 1;
    if (join_path(folder, place, name) && make_folder(folder, mode) == 0 && dos_dir_writable(folder)) {
        memcpy(out, folder, strlen(folder) + 1);
        return 0;
    }
    place_problem = OWN_PLACE_UNUSABLE;
    return 1;
}

}  // namespace

int16_t make_backup(const char* dir, char* made_path) {
    made_path[0] = 0;
    place_problem = OWN_PLACE_OK;
    char name[SLOT_DIR_NAME_SIZE];
    if (form_slot_name(name, sizeof name, dir) != 0) return 1;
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
    const unsigned folder_mode = folder_mode_for(dir);
    char slot_folder[BACKUP_PATH_SIZE];
    if (writable_slot_folder(dir, folder_mode, slot_folder) != 0) return 1;
    Found* ignored = nullptr;
    int ignored_count = 0;
    gather_backups(slot_folder, &ignored, &ignored_count, true);  // takes folders cut short away
    free(ignored);
    int64_t sequence = highest_sequence(dir) + 1;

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
        char temp_name[BACKUP_PATH_SIZE];
        if (!join_texts(temp_name, final_folder, nullptr, temp_folder_ending)) return 1;
        // Nothing of that name, as a folder, a file or a link.
        if (!dos_name_taken(final_folder) && !dos_dir_exists(temp_name)) break;
    }
    if (!join_texts(temp_folder, final_folder, nullptr, temp_folder_ending)) return 1;
    // Where a folder cannot be renamed, the backup is built under its own
    // name, marked from before anything goes in until everything is there.
    const bool renaming = dos_renames_folders() != 0;
    const char* building = renaming ? temp_folder : final_folder;
    if (dos_make_dir(building, folder_mode) != 0) return 1;
    if (dos_dir_sync_failed() || (!renaming && mark_folder(building) != 0)) {
        remove_folder(building);
        return 1;
    }

    bool ok = true;
    for (const char* file : game_file_names) {
        char from[GAME_PATH_SIZE];
        form_game_path(from, dir, file);
        if (!dos_file_exists(from)) continue;
        int16_t copied = copy_into_folder(from, building, file);
        if (copied == 1) {
            ok = false;
            break;
        }
    }
    if (ok && write_sequence(building, sequence, folder_mode) != 0) ok = false;
    if (renaming) {
        // The folder's own entries reach the disk before it takes its name.
        if (ok && dos_sync_dir_of(final_folder) != 0) ok = false;
        if (!ok || dos_rename_dir(temp_folder, final_folder) != 0) {
            remove_folder(temp_folder);
            return 1;
        }
    } else if (!ok || unmark_folder(final_folder) != 0) {
        remove_backup(final_folder);
        return 1;
    }

    remember_made(name);
    memcpy(made_path, final_folder, strlen(final_folder) + 1);
    return 0;
}

int16_t last_backup_place_problem(void) {
    return place_problem;
}

int16_t back_up_game(const char* dir, char* made_path) {
    char made[BACKUP_PATH_SIZE];
    GameLock lock;
    if (!lock.held()) return 1;
    int16_t result = make_backup(dir, made);
    if (result == 0 && made[0]) prune_backups(dir, made);
    if (made_path) memcpy(made_path, made, strlen(made) + 1);
    return result;
}

int16_t backed_up_in_this_run(const char* dir) {
    if (all_made) return 1;
    char name[SLOT_DIR_NAME_SIZE];
    if (form_slot_name(name, sizeof name, dir) != 0) return 0;
    return made_in_this_run(name) ? 1 : 0;
}

void forget_backup_made(const char* dir) {
    char name[SLOT_DIR_NAME_SIZE];
    if (form_slot_name(name, sizeof name, dir) != 0) return;
    for (int16_t i = 0; i < run_dir_count; i++) {
        if (strcmp(run_dirs[i], name) == 0) {
            memmove(run_dirs[i], run_dirs[i + 1], sizeof run_dirs[0] * (size_t)(run_dir_count - i - 1));
            run_dir_count--;
            return;
        }
    }
}

void forget_backups(void) {
    run_dir_count = 0;
    said_count = 0;
    all_made = 0;
}

void set_backups_made(int16_t made) {
    all_made = made ? 1 : 0;
}

void prune_backups(const char* dir, const char* spared) {
    Found* list;
    int count = gather_all(dir, &list, true);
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

void remove_backup(const char* folder) {
    if (!dos_renames_folders()) {
        if (mark_folder(folder) == 0) remove_folder(folder);
        return;
    }
    char doomed[BACKUP_PATH_SIZE];
    if (!join_texts(doomed, folder, nullptr, temp_folder_ending)) return;
    if (dos_dir_exists(doomed)) remove_folder(doomed);
    if (dos_rename_dir(folder, doomed) != 0) return;
    remove_folder(doomed);
}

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

int16_t list_backup_folders(const char* dir, BackupEntry** entries) {
    *entries = nullptr;
    Found* list;
    int count = gather_all(dir, &list, false);
    if (count < 0) return -1;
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

bool find_backup_folder(const char* dir, const char* name, char* folder) {
    if (strchr(name, '\\') || strchr(name, '/')) return join_texts(folder, name, nullptr, "");
    for (int own = 0; own <= 1; own++) {
        char slot_folder[BACKUP_PATH_SIZE];
        if (!form_slot_folder(slot_folder, dir, own == 1) || !join_path(folder, slot_folder, name)) continue;
        if (dos_dir_exists(folder)) return true;
    }
    return form_slot_folder(folder, dir, false) && join_path(folder, folder, name);
}

bool backup_is_whole(const char* folder) {
    return dos_dir_exists(folder) && look_at_folder(folder) == FOLDER_BACKUP;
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
