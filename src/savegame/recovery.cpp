// Recovery after a save cut short: each record checked against the disk,
// then rolled forward, back, or left for the player; the temporary files of
// ours removed.
#include "savegame/recovery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/backups.h"
#include "savegame/journal.h"
#include "savegame/lock.h"
#include "savegame/names.h"
#include "savegame/read_marks.h"

namespace {

enum {
    SLOTS = 10
};

// The temporary used to put old bytes back where a file was rewritten in
// place (it has none of its own).
const char restore_temp[] = "RECOVER.$$$";

RecoveryNote notes[RECOVERY_NOTES_MAX];
int note_count;

RecoveryNote* add_note(int16_t outcome, const char* journal) {
    if (note_count >= RECOVERY_NOTES_MAX) note_count = RECOVERY_NOTES_MAX - 1;
    RecoveryNote& n = notes[note_count++];
    n = RecoveryNote{};
    n.outcome = outcome;
    snprintf(n.journal, sizeof n.journal, "%s", journal);
    return &n;
}

// What a file holds, of what its entry allows.
enum { HOLDS_NEITHER = 0, HOLDS_OLD = 1, HOLDS_NEW = 2, HOLDS_MIX = 4 };

// A rewrite in place cut short: no longer than the longer contents, no
// shorter than the shorter, and each byte the old or the new one there.
bool is_mix(const uint8_t* bytes, size_t length, const JournalEntry& e) {
    if (!e.new_bytes || !e.existed) return false;
    size_t lo = e.old_length, ln = e.new_length;
    if (length < (lo < ln ? lo : ln) || length > (lo > ln ? lo : ln)) return false;
    for (size_t i = 0; i < length; i++) {
        bool old_here = i < lo && bytes[i] == e.old_bytes[i];
        bool new_here = i < ln && bytes[i] == e.new_bytes[i];
        if (!old_here && !new_here) return false;
    }
    return true;
}

int file_state(const char* path, const JournalEntry& e) {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    size_t max = journal_file_max(journal_file_index(e.name));
    int read = dos_peek_file(path, max, &bytes, &length);
    int state = HOLDS_NEITHER;
    if (read == DOS_PEEK_MISSING) {
        state = e.existed ? HOLDS_NEITHER : HOLDS_OLD;
    } else if (read == DOS_PEEK_READ) {
        uint64_t digest = digest_bytes(bytes, length);
        if (e.existed && length == e.old_length && digest == e.old_digest) state |= HOLDS_OLD;
        if (length == e.new_length && digest == e.new_digest) state |= HOLDS_NEW;
        if (e.way == 2 && is_mix(bytes, length, e)) state |= HOLDS_MIX;
    }
    free(bytes);
    return state;
}

// The temporary file of ours (never one another user may have put there)
// holds the new contents whole.
bool temp_holds_new(const char* temp, const char* path, const JournalEntry& e) {
    if (!dos_temp_is_ours(temp, path)) return false;
    uint8_t* bytes = nullptr;
    size_t length = 0;
    int read = dos_peek_file(temp, e.new_length, &bytes, &length);
    bool same = read == DOS_PEEK_READ && length == e.new_length && digest_bytes(bytes, length) == e.new_digest;
    free(bytes);
    return same;
}

// Removes a record (or what is left of one) that has been dealt with.
bool remove_record(const char* path) {
    return dos_remove(path) == 0 && dos_sync_dir_of(path) == 0;
}

// Puts a record aside under the first free kept name, for the player to
// look at. kept is "" when that could not be done.
void keep_record(const char* dir, int own, const char* path, char* kept, size_t size) {
    kept[0] = 0;
    for (int k = 1; k <= 99; k++) {
        char name[JOURNAL_PATH_SIZE];
        if (!form_journal_path(dir, own, k, false, name, sizeof name)) return;
        if (dos_name_taken(name)) continue;
        if (dos_rename(path, name) == 0 && dos_sync_dir_of(name) == 0) snprintf(kept, size, "%s", name);
        return;
    }
}

// Acts on one record of dir, read whole and sound. The outcome, with the
// file that stopped it in note->file.
int16_t replay(const char* dir, const JournalRecord& record, RecoveryNote* note) {
    char paths[JOURNAL_FILES_MAX][GAME_PATH_SIZE], temps[JOURNAL_FILES_MAX][GAME_PATH_SIZE];
    int state[JOURNAL_FILES_MAX];
    bool forward = true, back = true;
    for (int i = 0; i < record.count; i++) {
        const JournalEntry& e = record.entries[i];
        form_game_path(paths[i], dir, e.name);
        form_game_path(temps[i], dir, e.way == 1 ? e.temp : restore_temp);
        state[i] = file_state(paths[i], e);
        bool whole_temp = e.way == 1 && (state[i] & HOLDS_OLD) && temp_holds_new(temps[i], paths[i], e);
        if (!(state[i] & HOLDS_NEW) && !whole_temp) forward = false;
        if (state[i] == HOLDS_NEITHER) {
            back = false;
            if (!note->file[0]) snprintf(note->file, sizeof note->file, "%s", e.name);
        }
    }
    if (!forward && !back) return RECOVERED_STALE;
    note->file[0] = 0;
    // Going back rewrites a file with other names where it is: never one
    // that may be anybody's.
    for (int i = 0; i < record.count && !forward; i++) {
        if ((state[i] & HOLDS_OLD) || !record.entries[i].existed || dos_may_rewrite_in_place(paths[i])) continue;
        snprintf(note->file, sizeof note->file, "%s", record.entries[i].name);
        return RECOVERED_FAILED;
    }

    bool changed = false;
    for (int i = 0; i < record.count; i++) {
        const JournalEntry& e = record.entries[i];
        int result = DOS_REPLACE_OK;
        if (forward) {
            if (state[i] & HOLDS_NEW) continue;
            result = dos_rename(temps[i], paths[i]) == 0 ? DOS_REPLACE_OK : DOS_REPLACE_NOT_REPLACED;
            if (result == DOS_REPLACE_OK && dos_sync_dir_of(paths[i]) != 0) result = DOS_REPLACE_UNCONFIRMED;
        } else {
            if (state[i] & HOLDS_OLD) continue;
            if (!e.existed) {
                result = dos_remove(paths[i]) == 0 && dos_sync_dir_of(paths[i]) == 0 ? DOS_REPLACE_OK
                                                                                   : DOS_REPLACE_NOT_REPLACED;
            } else {
                const char* temp = e.way == 1 ? e.temp : restore_temp;
                result = dos_replace_file(paths[i], temp, e.old_bytes, e.old_length);
            }
        }
        changed = true;
        // A step whose end the disk did not confirm is done again next time.
        if (result != DOS_REPLACE_OK) {
            snprintf(note->file, sizeof note->file, "%s", e.name);
            return RECOVERED_FAILED;
        }
    }
    if (forward) return RECOVERED_FINISHED;
    return changed ? RECOVERED_UNDONE : RECOVERED_UNCHANGED;
}

// Recovers the record of dir in one place (beside the files, or the own
// place). Adds its note; nothing when there is no record there.
void recover_place(const char* dir, int own) {
    char path[JOURNAL_PATH_SIZE], temp[JOURNAL_PATH_SIZE];
    if (!form_journal_path(dir, own, JOURNAL_RECORD, false, path, sizeof path)) return;
    // A file that another user may have put there is not read, and stays.
    if (journal_not_ours(path)) {
        add_note(RECOVERED_FOREIGN, path);
        return;
    }
    uint8_t* bytes = nullptr;
    size_t length = 0;
    int read = dos_peek_file(path, JOURNAL_SIZE_MAX, &bytes, &length);
    if (read == DOS_PEEK_MISSING) {
        free(bytes);
        // A record that was being written and never put in place: no file
        // had changed.
        if (form_journal_path(dir, own, JOURNAL_TEMP, false, temp, sizeof temp) && dos_file_exists(temp) &&
            remove_record(temp))
            add_note(RECOVERED_CUT_OFF, temp);
        return;
    }
    RecoveryNote* note = add_note(RECOVERED_UNREADABLE, path);
    JournalRecord record{};
    int16_t parsed = read == DOS_PEEK_READ ? parse_journal(bytes, length, &record) : (int16_t)JOURNAL_DAMAGED;
    if (read == DOS_PEEK_NOT_A_FILE) {
        note->outcome = RECOVERED_NOT_A_FILE;
    } else if (read == DOS_PEEK_UNREADABLE) {
        note->outcome = RECOVERED_UNREADABLE;
    } else if (parsed != JOURNAL_READ) {
        // The record is put in place whole, by a rename: one cut short
        // since is as damaged as any other, and the files it names may be
        // half way. It is kept aside, and so are the temporaries.
        note->outcome = RECOVERED_DAMAGED;
        keep_record(dir, own, path, note->kept, sizeof note->kept);
    } else {
        note->outcome = replay(dir, record, note);
        if (note->outcome == RECOVERED_STALE) {
            keep_record(dir, own, path, note->kept, sizeof note->kept);
        } else if (note->outcome != RECOVERED_FAILED && !remove_record(path)) {
            // Every file is right, but the record stays: the next start
            // finds them so again.
            note->outcome = RECOVERED_FAILED;
        }
    }
    free(bytes);
    // Whatever was in the temporary's way is no record.
    if (form_journal_path(dir, own, JOURNAL_TEMP, false, temp, sizeof temp) && dos_file_exists(temp))
        remove_record(temp);
}

// How much an outcome weighs when one slot had several.
int weight(int16_t outcome) {
    static const int weights[] = {0, 3, 4, 11, 10, 1, 2, 9, 7, 8, 6, 5};
    return outcome >= 0 && outcome <= RECOVERED_FOREIGN ? weights[outcome] : 0;
}

// 1 when a record is left where a save looks for one, one that could not
// be read was kept aside, or a file stands at the record's name that is
// not to be read: the temporaries may still be needed.
bool record_left(const RecoveryNote& n) {
    if (n.outcome == RECOVERED_FAILED || n.outcome == RECOVERED_UNREADABLE || n.outcome == RECOVERED_DAMAGED ||
        n.outcome == RECOVERED_FOREIGN)
        return true;
    return n.outcome == RECOVERED_STALE && !n.kept[0];
}

// 1 when a record kept aside for the player cannot be read (cut short or
// damaged): the temporaries it may name stay, for the player to finish the
// save by hand.
bool unread_record_kept(const char* dir) {
    for (int own = 0; own <= 1; own++) {
        for (int k = 1; k <= 99; k++) {
            char path[JOURNAL_PATH_SIZE];
            if (!form_journal_path(dir, own, k, false, path, sizeof path)) break;
            if (dos_check_own_file(path) != DOS_OURS_OK) continue;
            uint8_t* bytes = nullptr;
            size_t length = 0;
            JournalRecord record{};
            bool unread = dos_peek_file(path, JOURNAL_SIZE_MAX, &bytes, &length) != DOS_PEEK_READ ||
                          parse_journal(bytes, length, &record) != JOURNAL_READ;
            free(bytes);
            if (unread) return true;
        }
    }
    return false;
}

}  // namespace

int16_t recover_game_dir(const char* dir) {
    note_count = 0;
    if (!dos_dir_exists(dir)) return RECOVERED_NOTHING;
    // Another copy holding the lock is saving: its record and temporary
    // files are its work in progress.
    GameLock lock;
    if (!lock.held()) {
        add_note(RECOVERED_BUSY, dir);
        return RECOVERED_BUSY;
    }
    for (int own = 0; own <= 1; own++) recover_place(dir, own);
    bool left = false;
    int16_t outcome = RECOVERED_NOTHING;
    for (int i = 0; i < note_count; i++) {
        if (record_left(notes[i])) left = true;
        if (weight(notes[i].outcome) > weight(outcome)) outcome = notes[i].outcome;
    }
    // What is left of our temporary files, once no record may need them:
    // nobody else writes them while the lock is held.
    if (!left) {
        bool removed = false, checked = false, kept = false;
        char temp[GAME_PATH_SIZE];
        for (int i = 0; i <= game_temp_count && !kept; i++) {
            form_game_path(temp, dir, i < game_temp_count ? game_temp_names[i] : restore_temp);
            if (!dos_file_exists(temp)) continue;
            if (!checked) {
                checked = true;
                kept = unread_record_kept(dir);
                if (kept) break;
            }
            if (dos_remove(temp) == 0) removed = true;
        }
        if (removed) dos_sync_dir_of(temp);
    }
    // And what a backup cut short left.
    tidy_backups(dir);
    return outcome;
}

const RecoveryNote* recovery_notes(int* count) {
    *count = note_count;
    return notes;
}

void format_recovery_note(char* out, size_t size, int slot, const RecoveryNote* note) {
    char number[8];
    snprintf(number, sizeof number, "%d", slot);
    const char* texts[3] = {number, nullptr, nullptr};
    int16_t message = -1;
    switch (note->outcome) {
        case RECOVERED_FINISHED: message = MSG_RECOVERY_FINISHED; break;
        case RECOVERED_UNDONE: message = MSG_RECOVERY_UNDONE; break;
        case RECOVERED_CUT_OFF: message = MSG_RECOVERY_CUT_OFF; break;
        case RECOVERED_UNCHANGED: message = MSG_RECOVERY_UNCHANGED; break;
        case RECOVERED_STALE:
            texts[1] = note->file;
            texts[2] = note->kept;
            message = note->kept[0] ? MSG_RECOVERY_STALE_KEPT : MSG_RECOVERY_STALE_STAYS;
            break;
        case RECOVERED_DAMAGED:
            texts[1] = note->kept[0] ? note->kept : note->journal;
            message = note->kept[0] ? MSG_RECOVERY_DAMAGED_KEPT : MSG_RECOVERY_NOT_USED;
            break;
        case RECOVERED_UNREADABLE: texts[1] = note->journal; message = MSG_RECOVERY_NOT_USED; break;
        case RECOVERED_NOT_A_FILE: texts[1] = note->journal; message = MSG_RECOVERY_NOT_A_FILE; break;
        case RECOVERED_FOREIGN: texts[1] = note->journal; message = MSG_RECOVERY_NOT_OURS; break;
        case RECOVERED_FAILED:
            texts[1] = note->file[0] ? note->file : note->journal;
            message = MSG_RECOVERY_FAILED;
            break;
        default: break;
    }
    if (message < 0) {
        if (size) out[0] = 0;
        return;
    }
    format_message_texts(out, size, message, texts, 3);
}

void recover_all_games(void) {
    // Another copy keeping the lock is waited for once; the slots after
    // that are only tried, not waited for again.
    char skipped[SLOTS * 9 + 1] = "";
    bool waited = false;
    for (int n = 1; n <= SLOTS; n++) {
        char dir[16];
        snprintf(dir, sizeof dir, "GAME_%d\\", n);
        if (!dos_dir_exists(dir)) continue;
        GameLock lock(waited ? 0 : GAME_LOCK_WAIT_MS);
        if (lock.state() == LOCK_BUSY) {
            waited = true;
            size_t used = strlen(skipped);
            snprintf(skipped + used, sizeof skipped - used, "%sGAME_%d", used ? ", " : "", n);
            continue;
        }
        if (!lock.held()) continue;
        recover_game_dir(dir);
        int count = 0;
        const RecoveryNote* told = recovery_notes(&count);
        for (int i = 0; i < count; i++) {
            char text[1024];
            format_recovery_note(text, sizeof text, n, &told[i]);
            if (text[0]) console_printf("\n%s\n", text);
        }
    }
    if (skipped[0]) console_printf("\n%s\n%s\n", message_text(MSG_RECOVERY_BUSY), skipped);
}
