// The save transaction: lock, check, backup, journal, replace, prune, release.
#include "savegame/transaction.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "savegame/journal.h"
#include "savegame/lock.h"
#include "savegame/own_place.h"
#include "savegame/recovery.h"

namespace {

// The replacements of one transaction; large, so kept out of the stack.
DosReplacement replacing[SAVE_FILES_MAX];
char paths[SAVE_FILES_MAX][GAME_PATH_SIZE];
// A rewrite in place of this transaction found the game's write over its
// own: the file changed, so the backup made for it stays.
bool written_over;

int16_t state_after(int result) {
    if (result == DOS_REPLACE_OK || result == DOS_REPLACE_UNCONFIRMED) return SAVED_FILE_NEW;
    return result == DOS_REPLACE_DAMAGED ? SAVED_FILE_DAMAGED : SAVED_FILE_OLD;
}

bool replaced(int result) {
    return result == DOS_REPLACE_OK || result == DOS_REPLACE_UNCONFIRMED;
}

const char* checked_name(const SaveRequest& q, int i) {
    return q.checked ? q.checked[i] : q.files[i].name;
}

int checked_count(const SaveRequest& q) {
    return q.checked ? q.checked_count : q.count;
}

// Step 3: every checked file against its mark. SAVE_OK, SAVE_CHANGED or
// SAVE_UNREADABLE (the first such file's path in the report).
int16_t check_files(const SaveRequest& q, SaveReport* r) {
    int16_t result = SAVE_OK;
    int count = checked_count(q);
    for (int i = 0; i < count && i < SAVE_FILES_MAX; i++) {
        char path[GAME_PATH_SIZE];
        form_game_path(path, q.dir, checked_name(q, i));
        int16_t answer = check_read(path, &r->seen[i]);
        if (answer == READ_SAME) continue;
        r->changed[i] = 1;
        if (result == SAVE_OK) memcpy(r->changed_path, path, strlen(path) + 1);
        if (answer == READ_UNREADABLE) {
            memcpy(r->changed_path, path, strlen(path) + 1);
            return SAVE_UNREADABLE;
        }
        result = SAVE_CHANGED;
    }
    return result;
}

// The index among the checked files of the file written as files[i], or -1.
int checked_index(const SaveRequest& q, int i) {
    int count = checked_count(q);
    for (int k = 0; k < count && k < SAVE_FILES_MAX; k++)
        if (strcmp(checked_name(q, k), q.files[i].name) == 0) return k;
    return -1;
}

// Puts file i back as it was after its finish (dos_undo_replace: the file
// swapped out exchanged back where it was exchanged, otherwise its old bytes
// written again). What it holds then
// (SAVED_FILE_OLD, or _NEW or _DAMAGED when that failed). A file that no
// longer holds our new bytes was written by someone else since: it stays.
int16_t put_back(int i) {
    DosReplacement& p = replacing[i];
    uint8_t* bytes = nullptr;
    size_t length = 0;
    int state = dos_peek_file(paths[i], p.new_length + 1, &bytes, &length);
    bool ours = state == 0 && length == p.new_length && (length == 0 || memcmp(bytes, p.new_bytes, length) == 0);
    free(bytes);
    if (!ours) return SAVED_FILE_OLD;
    int undone = dos_undo_replace(&p);
    if (p.overwritten) written_over = true;
    if (replaced(undone) || p.overwritten) return SAVED_FILE_OLD;
    return undone == DOS_REPLACE_DAMAGED ? SAVED_FILE_DAMAGED : SAVED_FILE_NEW;
}

// Steps 5 and 6 for the prepared files. Fills the report's states.
int16_t replace_files(const SaveRequest& q, SaveReport* r) {
    written_over = false;
    int prepared = 0;
    int result = DOS_REPLACE_OK;
    for (; prepared < q.count; prepared++) {
        form_game_path(paths[prepared], q.dir, q.files[prepared].name);
        result = dos_prepare_replace(&replacing[prepared], paths[prepared], q.files[prepared].temp_name,
                                     q.files[prepared].bytes, q.files[prepared].length);
        if (result != DOS_REPLACE_OK) break;
    }
    if (result != DOS_REPLACE_OK) {
        for (int i = 0; i < prepared; i++) dos_release_replace(&replacing[i]);
        r->failed = (int16_t)prepared;
        return (int16_t)result;
    }
    // Several files, or one rewritten where it is, are named in the journal
    // before the first changes, so that a kill between is finished or
    // undone at the next start.
    bool journaled = q.count > 1;
    for (int i = 0; i < q.count; i++)
        if (replacing[i].way == 2) journaled = true;
    if (journaled) {
        JournalFile journal[SAVE_FILES_MAX];
        for (int i = 0; i < q.count; i++) journal[i] = JournalFile{q.files[i].name, q.files[i].temp_name, &replacing[i]};
        if (write_journal(q.dir, journal, q.count) != 0) {
            for (int i = 0; i < q.count; i++) dos_release_replace(&replacing[i]);
            r->failed = 0;
            return SAVE_NOT_CREATED;
        }
    }

    int16_t outcome = SAVE_OK;
    int done = 0;
    for (; done < q.count; done++) {
        DosReplacement& p = replacing[done];
        int k = checked_index(q, done);
        // Without an exchange the check runs now, just before the rename or
        // the first write.
        bool looked = false;
        if (k >= 0 && !dos_can_exchange(&p)) {
            looked = true;
            int16_t answer = check_read(paths[done], &r->seen[k]);
            if (answer != READ_SAME) {
                r->changed[k] = 1;
                memcpy(r->changed_path, paths[done], strlen(paths[done]) + 1);
                outcome = answer == READ_UNREADABLE ? (int16_t)SAVE_UNREADABLE : (int16_t)SAVE_CHANGED;
                break;
            }
        }
        int finished = dos_finish_replace(&p);
        r->state[done] = state_after(finished);
        if (p.overwritten) written_over = true;
        bool seen_changed =
            r->state[done] == SAVED_FILE_OLD && k >= 0 && check_read(paths[done], &r->seen[k]) != READ_SAME;
        if (seen_changed || p.overwritten) {
            // The host layer looked just before its rename and found the
            // file changed, or read back another's write over its rewrite
            // in place, which it left as it is: the game saved meanwhile.
            if (k >= 0) r->changed[k] = 1;
            memcpy(r->changed_path, paths[done], strlen(paths[done]) + 1);
            outcome = SAVE_CHANGED;
            break;
        }
        if (r->state[done] != SAVED_FILE_NEW) {
            outcome = (int16_t)finished;
            r->failed = (int16_t)done;
            break;
        }
        if (finished == DOS_REPLACE_UNCONFIRMED && outcome == SAVE_OK) {
            outcome = SAVE_UNCONFIRMED;
            r->failed = (int16_t)done;
        }
        // With an exchange the version replaced is checked now that it is
        // out of the way: when the game saved meanwhile it goes back.
        if (k >= 0 && p.exchanged) {
            int16_t answer = check_read_bytes(paths[done], p.displaced_state, p.displaced_bytes, p.displaced_length,
                                              &r->seen[k]);
            if (answer != READ_SAME) {
                r->changed[k] = 1;
                memcpy(r->changed_path, paths[done], strlen(paths[done]) + 1);
                if (dos_swap_back(&p) == 0) {
                    r->state[done] = SAVED_FILE_OLD;
                } else {
                    // The game's version stays at the temporary name.
                    p.kept = 1;
                    r->failed = (int16_t)done;
                    outcome = SAVE_PAIR_SPLIT;
                    done++;
                    break;
                }
                outcome = answer == READ_UNREADABLE ? (int16_t)SAVE_UNREADABLE : (int16_t)SAVE_CHANGED;
                break;
            }
        } else if (k >= 0 && !looked) {
            // An exchange was expected and the file system had none: the
            // file replaced held the old bytes read by the prepare (the host
            // layer looked just before its rename), which must be what was
            // read, or they go back.
            int16_t answer = check_read_bytes(paths[done], p.existed ? 0 : 1, p.old_bytes, p.old_length, &r->seen[k]);
            if (answer != READ_SAME) {
                r->changed[k] = 1;
                memcpy(r->changed_path, paths[done], strlen(paths[done]) + 1);
                outcome = SAVE_CHANGED;
                done++;
                break;
            }
        }
    }
    if (outcome != SAVE_OK && outcome != SAVE_UNCONFIRMED && outcome != SAVE_PAIR_SPLIT) {
        // The rest stays old: those put in place already get their old
        // contents back, so that the files stay together.
        if (outcome != SAVE_CHANGED && outcome != SAVE_UNREADABLE) r->failed = (int16_t)done;
        for (int i = done - 1; i >= 0; i--) {
            if (r->state[i] != SAVED_FILE_NEW) continue;
            r->state[i] = put_back(i);
            if (r->state[i] != SAVED_FILE_OLD) outcome = SAVE_PAIR_SPLIT;
        }
    }
    bool damaged = false;
    for (int i = 0; i < q.count; i++)
        if (r->state[i] == SAVED_FILE_DAMAGED) damaged = true;
    // A save come apart: the new contents of every file that lacks them are
    // left in a file of their own, so that the player can complete it.
    if (outcome == SAVE_PAIR_SPLIT && q.keep_on_split) {
        for (int i = 0; i < q.count; i++)
            if (r->state[i] != SAVED_FILE_NEW) dos_keep_new_contents(&replacing[i], r->kept[i], sizeof r->kept[i]);
    }
    for (int i = 0; i < q.count; i++) dos_release_replace(&replacing[i]);
    // A save come apart, or a file damaged, keeps its journal: the next
    // start completes it from the new contents kept, or puts the files back.
    if (journaled && outcome != SAVE_PAIR_SPLIT && !damaged) remove_journal(q.dir);
    return outcome;
}

}  // namespace

int16_t run_save_transaction(const SaveRequest& q, SaveReport* r) {
    memset(r, 0, sizeof *r);
    r->result = SAVE_OK;
    r->failed = -1;
    dos_clear_cause();
    last_save_place_problem = OWN_PLACE_OK;
    for (int i = 0; i < q.count; i++) {
        if (!q.files[i].bytes && q.files[i].length > 0) {
            r->result = SAVE_NOT_CREATED;
            r->failed = (int16_t)i;
        }
    }
    if (q.count < 1 || q.count > SAVE_FILES_MAX || checked_count(q) > SAVE_FILES_MAX) r->result = SAVE_NOT_CREATED;
    if (r->result != SAVE_OK) {
        last_save_cause = DOS_CAUSE_NONE;
        return r->result;
    }

    GameLock lock;
    if (!lock.held()) {
        r->result = lock.state() == LOCK_BUSY ? (int16_t)SAVE_LOCKED : (int16_t)SAVE_NOT_CREATED;
        last_save_cause = r->result == SAVE_LOCKED ? (int16_t)DOS_CAUSE_NONE : (int16_t)dos_last_cause();
        return r->result;
    }
    // A save cut short earlier is put right first, or nothing is done.
    if (journal_pending(q.dir)) {
        recover_game_dir(q.dir);
        if (journal_pending(q.dir)) {
            r->result = SAVE_PENDING;
            last_save_cause = DOS_CAUSE_NONE;
            return r->result;
        }
    }
    r->result = check_files(q, r);
    if (r->result != SAVE_OK) {
        last_save_cause = r->result == SAVE_UNREADABLE ? (int16_t)dos_last_cause() : (int16_t)DOS_CAUSE_NONE;
        return r->result;
    }
    // The game as it is now goes into a backup first: once a run, and again
    // whenever the player saves over what another program wrote.
    bool made_now = false;
    if (q.back_up_again || !backed_up_in_this_run(q.dir)) {
        if (make_backup(q.dir, r->backup) != 0) {
            r->result = SAVE_NO_BACKUP;
            last_save_cause = (int16_t)dos_last_cause();
            last_save_place_problem = last_backup_place_problem();
            return r->result;
        }
        made_now = true;
    }

    r->result = replace_files(q, r);
    last_save_cause = r->result == SAVE_OK || r->result == SAVE_CHANGED ? (int16_t)DOS_CAUSE_NONE
                                                                        : (int16_t)dos_last_cause();
    bool changed = written_over;
    for (int i = 0; i < q.count; i++)
        if (r->state[i] != SAVED_FILE_OLD) changed = true;
    if (made_now && r->backup[0]) {
        if (changed) {
            // The save that made it is done: only now do the oldest go.
            prune_backups(q.dir, r->backup);
        } else {
            // Nothing changed: the game is as this backup holds it, and a
            // failed save is no reason to push an older one out.
            remove_backup(r->backup);
            r->backup[0] = 0;
            forget_backup_made(q.dir);
        }
    } else if (made_now && !changed) {
        forget_backup_made(q.dir);
    }
    // What the files hold now is what the caller holds: a file put in place
    // holds the new bytes, a damaged one is known no longer.
    for (int i = 0; i < q.count; i++) {
        if (r->state[i] == SAVED_FILE_NEW) remember_read(paths[i], q.files[i].bytes, q.files[i].length);
        else if (r->state[i] == SAVED_FILE_DAMAGED) forget_read(paths[i]);
    }
    return r->result;
}

void accept_seen(const SaveRequest& q, const SaveReport& r) {
    int count = checked_count(q);
    for (int i = 0; i < count && i < SAVE_FILES_MAX; i++) {
        if (!r.changed[i]) continue;
        char path[GAME_PATH_SIZE];
        form_game_path(path, q.dir, checked_name(q, i));
        remember_mark(path, r.seen[i]);
    }
}

int16_t save_asking(SaveRequest q, SaveReport* r) {
    for (;;) {
        int16_t result = run_save_transaction(q, r);
        if (result != SAVE_CHANGED) return result;
        // The player is asked with the lock let go (the transaction's
        // lock went with it).
        if (!ask_save_over_changed(r->changed_path)) {
            r->result = SAVE_DECLINED;
            return SAVE_DECLINED;
        }
        accept_seen(q, *r);
        q.back_up_again = 1;
    }
}

int16_t save_one_file(const char* dir, const char* name, const char* temp_name, const uint8_t* bytes,
                      int32_t length) {
    if (!bytes || length < 0) return SAVE_NOT_CREATED;
    const SaveFile file{name, temp_name, bytes, (size_t)length};
    SaveRequest q{dir, &file, 1, nullptr, 0, 0, 1};
    static SaveReport report;
    return save_asking(q, &report);
}
