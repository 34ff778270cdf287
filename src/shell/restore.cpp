// Putting a backup of a saved game back, from the command line.
#include "shell/restore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/backups.h"
#include "savegame/gamefile.h"
#include "savegame/restore.h"
#include "savegame/slots.h"

namespace {

enum { ANSWER_SIZE = 64, KEY_ESC = 27, KEY_BACKSPACE = 8, KEY_DELETE = 127 };

// "\n" + the message with its placeholders filled by the texts + "\n".
void print_message(int16_t message, const char* first = nullptr, const char* second = nullptr) {
    char text[512];
    const char* texts[2] = {first, second};
    format_message_texts(text, sizeof text, message, texts, 2);
    console_printf("\n%s\n", text);
}

// The slot number: the whole word, 1 to 10; 0 when it is no such number.
int slot_of(const char* word) {
    int n = 0;
    if (!*word) return 0;
    for (const char* p = word; *p; p++) {
        if (*p < '0' || *p > '9' || n > SLOT_COUNT) return 0;
        n = n * 10 + (*p - '0');
    }
    return n >= 1 && n <= SLOT_COUNT ? n : 0;
}

// One line typed on the console, echoed as it is typed (the console reads
// keys without echo). Ends at Enter, at the end of the input, or at Esc,
// which gives the empty answer. What does not fit is dropped (unless taken
// back with Backspace), and *too_long tells so: such a line is no number,
// whatever its start.
void read_answer(char* answer, bool* too_long) {
    size_t length = 0, dropped = 0;
    answer[0] = 0;
    for (;;) {
        int key = console_read_key();
        if (key < 0 || key == '\r' || key == '\n') break;
        if (key == KEY_ESC) {
            length = dropped = 0;
            break;
        }
        if (key == KEY_BACKSPACE || key == KEY_DELETE) {
            if (dropped > 0) {
                dropped--;
            } else if (length > 0) {
                length--;
                console_write("\b \b");
            }
        } else if (key >= ' ' && length + 1 < ANSWER_SIZE) {
            answer[length++] = (char)key;
            char echo[2] = {(char)key, 0};
            console_write(echo);
        } else if (key >= ' ') {
            dropped++;
        }
        answer[length] = 0;
    }
    answer[length] = 0;
    *too_long = dropped > 0;
    console_write("\n");
}

int choose_and_restore(const char* dir, const char* number, const BackupEntry* names, int16_t count);

// The backup's game name, from its SAVEINFO.DAT, into GAME_NAME_SIZE bytes.
void read_backup_game_name(const char* folder, char* name) {
    name[0] = 0;
    char path[BACKUP_PATH_SIZE + 16];
    snprintf(path, sizeof path, "%s\\SAVEINFO.DAT", folder);
    long length = dos_file_length(path);
    if (length < 0 || length > HEADER_BUFFER_SIZE) return;
    read_slot_header_sized(path, name, GAME_NAME_SIZE, -1);
}

}  // namespace

int run_restore_option(const char* number_word) {
    if (!number_word) {
        print_message(MSG_RESTORE_NO_NUMBER);
        return 1;
    }
    int slot = slot_of(number_word);
    if (slot == 0) {
        print_message(MSG_RESTORE_OUT_OF_RANGE);
        return 1;
    }
    char dir[SAVE_DIR_SIZE], number[12];
    snprintf(dir, sizeof dir, "GAME_%d\\", slot);
    snprintf(number, sizeof number, "%d", slot);

    BackupEntry* names = nullptr;
    int16_t count = list_backup_folders(dir, &names);
    int code = choose_and_restore(dir, number, names, count);
    free(names);
    return code;
}

namespace {

// The cause of the failure just told, on a line of its own, and why the
// player's own place was not used when that is why no backup was made.
void print_cause(int16_t result) {
    const char* place = result == RESTORE_NO_BACKUP ? own_place_problem_text(last_save_place_problem) : nullptr;
    if (place) console_printf("%s\n", place);
    const char* cause = cause_text(last_save_cause);
    if (cause) console_printf("%s\n", cause);
}

int choose_and_restore(const char* dir, const char* number, const BackupEntry* names, int16_t count) {
    if (count < 0) {
        print_message(MSG_RESTORE_LIST_UNREADABLE, number);
        return 1;
    }
    if (count == 0) {
        print_message(MSG_RESTORE_NO_BACKUPS, number);
        return 1;
    }
    print_message(MSG_RESTORE_HEADING, number);
    console_write("\n");
    for (int16_t i = 0; i < count; i++) {
        char time[BACKUP_PATH_SIZE], name[GAME_NAME_SIZE];
        format_backup_time(time, names[i].name);
        read_backup_game_name(names[i].folder, name);
        console_printf("%5d   %-24s %s\n", i + 1, time, name);
    }
    // What the game's files hold while the player chooses: should another
    // program save meanwhile, the player is asked again.
    remember_game_files(dir);
    bool dir_missing = !dos_dir_exists(dir);
    console_printf("\n%s", message_text(MSG_RESTORE_QUESTION));
    char answer[ANSWER_SIZE];
    bool too_long = false;
    read_answer(answer, &too_long);

    // Blanks around the number do not count.
    char* start = answer;
    while (*start == ' ') start++;
    for (size_t n = strlen(start); n > 0 && start[n - 1] == ' '; n--) start[n - 1] = 0;
    int chosen = 0;
    bool number_only = start[0] != 0 && !too_long;
    for (const char* p = start; *p; p++) {
        if (*p < '0' || *p > '9') number_only = false;
        else if (chosen <= count) chosen = chosen * 10 + (*p - '0');
    }
    if (start[0] == 0 || (number_only && chosen == 0)) {
        print_message(MSG_RESTORE_NOTHING_CHOSEN);
        return 0;
    }
    if (!number_only || chosen > count) {
        char shown[ANSWER_SIZE + 3];
        snprintf(shown, sizeof shown, "%s%s", start, too_long ? "..." : "");
        print_message(MSG_RESTORE_NO_SUCH_BACKUP, shown);
        return 1;
    }

    const BackupEntry& backup = names[chosen - 1];
    static char where[BACKUP_PATH_SIZE];
    dos_clear_cause();
    int16_t result = restore_backup_checked(dir, backup.folder, where, 0);
    // Asked again for as long as the game keeps saving meanwhile; the lock
    // is not held while the player answers.
    while (result == RESTORE_CHANGED) {
        // The game saved while the list was shown: put back over it only
        // when the player says so (what it holds now is backed up first).
        print_message(MSG_RESTORE_CHANGED, number);
        console_printf("%s", message_text(MSG_RESTORE_OVER_CHANGED));
        char yes_no[ANSWER_SIZE];
        read_answer(yes_no, &too_long);
        uint8_t yes = cp437_upper((uint8_t)message_text(MSG_YES)[0]);
        if (cp437_upper((uint8_t)yes_no[0]) != yes) {
            print_message(MSG_RESTORE_NOTHING_CHOSEN);
            return 1;
        }
        dos_clear_cause();
        result = restore_backup_checked(dir, backup.folder, where, 1);
    }
    switch (result) {
    case RESTORE_DONE: {
        char time[BACKUP_PATH_SIZE];
        format_backup_time(time, backup.name);
        if (dir_missing) print_message(MSG_RESTORE_RECREATED, dir);
        print_message(MSG_RESTORE_DONE, number, time);
        if (where[0]) print_message(MSG_RESTORE_KEPT_IN, where);
        return 0;
    }
    case RESTORE_LOCKED: print_message(MSG_RESTORE_LOCKED, number); return 1;
    case RESTORE_PENDING: print_message(MSG_RESTORE_PENDING, number); return 1;
    case RESTORE_UNREADABLE: print_message(MSG_RESTORE_UNREADABLE, where); break;
    case RESTORE_NO_BACKUP: print_message(MSG_RESTORE_CANNOT_BACK_UP, where); break;
    case RESTORE_NOT_WRITTEN: print_message(MSG_RESTORE_NOT_REPLACED, where); break;
    default: print_message(MSG_RESTORE_HALF_DONE, where); break;
    }
    print_cause(result);
    return 1;
}

}  // namespace
