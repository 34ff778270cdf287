// Mirtalon: two launchers from the archive put in place of the game's
// UFOEXE\GEOSCAPE.EXE and UFO2EXE\TACTICAL.EXE, which stay beside them as
// GEOSCAP.EXE and TACTIC.EXE; the same option takes them away again. And
// "/UNINSTALL", which deletes the program's own files.
//
// The game's executables are never at risk: a copy in the way of a rename
// stops the job before anything changes, every rename, deletion and write is
// checked, and a job that fails half-way puts back what it had done, in the
// reverse order, and says so.
#include "shell/mirtalon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "resources/archive.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "runtime/shutdown.h"

namespace {

// The game's UFOEXE\GEOSCAPE.EXE up to this size is Mirtalon's launcher.
enum { LAUNCHER_MAX_SIZE = 32767, PATH_SIZE = 64, NAME_SIZE = 16, CHANGES_MAX = 8 };

// One of the game's two executables: its directory, its name, the name it
// is kept under while Mirtalon is installed (also the launcher's member
// name in the archive is `name`).
struct GameProgram {
    const char* dir;
    const char* name;
    const char* kept;
};

const GameProgram game_programs[2] = {
    {"UFOEXE", "GEOSCAPE.EXE", "GEOSCAP.EXE"},
    {"UFO2EXE", "TACTICAL.EXE", "TACTIC.EXE"},
};

// The program's own files, deleted by "/UNINSTALL" in this order (then the
// running program's executable, under whatever name it has).
const char* const own_files[] = {
    "ESPA\xA5OL.MSG", "ENGLISH.MSG", "DEUTSCHE.MSG", "LEEME.TXT", "README.TXT", "KORVADEN.PAK", "KORVADEN.EXE",
};

// The folder of licence texts that the release archives bring along, and
// every file that either archive puts in it.
const char licences_dir[] = "LICENCES";
const char* const licence_files[] = {
    "Terminus-font.txt", "SDL2.txt", "libpng.txt", "zlib.txt", "gcc-runtime.txt", "mingw-w64.txt",
};

// What a job has changed so far, to be undone in the reverse order.
enum ChangeKind { RENAMED, CREATED, DELETED };

struct Change {
    ChangeKind kind;
    char path[PATH_SIZE];      // RENAMED: the old path; CREATED, DELETED: the file
    char new_path[PATH_SIZE];  // RENAMED: the new path
    uint8_t* bytes;            // DELETED: the file's contents
    long length;
};

Change changes[CHANGES_MAX];
int change_count;

// How a job that stopped is told: the Part's own failures print only their
// message (their undo is silent unless it fails); our own checks also say
// that everything was put back.
enum { DONE = 0, STOPPED_QUIETLY = 1, STOPPED = 2 };

void print_message(int16_t message, const char* first = nullptr, const char* second = nullptr) {
    char line[256];
    format_message_text(line, sizeof line, message, first, second);
    console_write(line);
}

// "\n<message>\n": one line of ours on the console.
void print_line(int16_t message, const char* first = nullptr, const char* second = nullptr) {
    console_write("\n");
    print_message(message, first, second);
    console_write("\n");
}

// Waits for the yes or the no letter (a to z count as upper case); other
// keys are ignored. The end of the input counts as no.
bool read_answer(char yes, char no) {
    for (;;) {
        int key = console_read_key();
        if (key < 0) return false;
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        if (key == (uint8_t)yes) return true;
        if (key == (uint8_t)no) return false;
    }
}

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// The letters are the first of the yes and no buttons' texts, in upper case
// whatever case the message file gives them.
bool ask_mirtalon_question(int16_t question) {
    console_printf("\n%s\n", message_text(question));
    return read_answer(upper_case(message_text(MSG_YES)[0]), upper_case(message_text(MSG_NO)[0]));
}

void join_path(char* out, const char* dir, const char* name) {
    snprintf(out, PATH_SIZE, "%s\\%s", dir, name);
}

// `name` written the way the game's files are: all in lower case when the
// model has lower-case letters and no capitals, as it stands otherwise.
void name_like(char* out, const char* name, const char* model) {
    bool lower = false, upper = false;
    for (const char* p = model; *p; p++) {
        lower |= *p >= 'a' && *p <= 'z';
        upper |= *p >= 'A' && *p <= 'Z';
    }
    size_t i = 0;
    for (; name[i] && i + 1 < NAME_SIZE; i++) {
        char c = name[i];
        out[i] = lower && !upper && c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
    }
    out[i] = 0;
}

// The name of dir\name as it is on disk, or name when there is no such file.
void real_name_of(char* out, const char* dir, const char* name) {
    char path[PATH_SIZE];
    join_path(path, dir, name);
    if (dos_real_name(path, out, NAME_SIZE) != 0) snprintf(out, NAME_SIZE, "%s", name);
}

Change* note_change(ChangeKind kind, const char* path, const char* new_path) {
    Change* c = &changes[change_count++];
    c->kind = kind;
    snprintf(c->path, PATH_SIZE, "%s", path);
    snprintf(c->new_path, PATH_SIZE, "%s", new_path ? new_path : "");
    c->bytes = nullptr;
    c->length = 0;
    return c;
}

void forget_changes(void) {
    for (int i = 0; i < change_count; i++) free(changes[i].bytes);
    change_count = 0;
}

bool rename_noted(const char* from, const char* to) {
    if (dos_rename(from, to) != 0) {
        print_line(MSG_CANNOT_RENAME, from, to);
        return false;
    }
    note_change(RENAMED, from, to);
    return true;
}

// Writes length bytes into a new file at path: 0 done; 1 it cannot be
// created; 2 it could not be written whole (and is gone again).
int write_whole_file(const char* path, const uint8_t* bytes, long length) {
    DosFile* f = dos_open(path, "wb");
    if (!f) return 1;
    bool ok = length == 0 || dos_write(bytes, (size_t)length, f) == (size_t)length;
    ok = dos_sync(f) == 0 && ok;
    ok = dos_close(f) == 0 && ok;
    if (ok) return 0;
    dos_remove(path);
    return 2;
}

// Puts back what the job changed, last change first. A launcher written by
// the job is deleted, and in any case replaced by the rename of the kept
// executable back over it, so a failed deletion of it does not count. True
// when all is as before.
bool undo_changes(void) {
    bool all = true;
    for (int i = change_count - 1; i >= 0; i--) {
        Change* c = &changes[i];
        if (c->kind == RENAMED) {
            if (dos_rename(c->new_path, c->path) != 0) {
                print_line(MSG_NOT_PUT_BACK, c->new_path, c->path);
                all = false;
            }
        } else if (c->kind == CREATED) {
            dos_remove(c->path);
        } else if (write_whole_file(c->path, c->bytes, c->length) != 0) {
            print_line(MSG_CANNOT_WRITE, c->path);
            all = false;
        }
    }
    forget_changes();
    return all;
}

// The ending of a job that stopped after changing something.
void put_back(int how) {
    bool all = undo_changes();
    if (!all) console_printf("%s\n", message_text(MSG_NOT_ALL_PUT_BACK));
    else if (how == STOPPED) console_printf("%s\n", message_text(MSG_PUT_BACK));
}

// A file under the game's name that is larger than a launcher can be is the
// game's own program (put back by a reinstall or a patch of the game); one
// that is there and no larger is a launcher.
bool is_games_own(const GameProgram& program) {
    char path[PATH_SIZE];
    join_path(path, program.dir, program.name);
    return dos_file_length(path) > LAUNCHER_MAX_SIZE;
}

bool is_launcher(const GameProgram& program) {
    char path[PATH_SIZE];
    join_path(path, program.dir, program.name);
    long length = dos_file_length(path);
    return length >= 0 && length <= LAUNCHER_MAX_SIZE;
}

// Install, for one of the two executables: the game's own one renamed to
// its kept name, then the launcher copied out of the archive under the
// game's name. A half that is a launcher already (beside its kept copy)
// counts as installed: nothing of it is touched, and the console says so.
int install_launcher(const GameProgram& program) {
    char real[NAME_SIZE], kept[NAME_SIZE], path[PATH_SIZE], kept_path[PATH_SIZE];
    if (is_launcher(program)) {
        join_path(path, program.dir, program.name);
        print_line(MSG_ALREADY_LAUNCHER, path);
        return DONE;
    }
    real_name_of(real, program.dir, program.name);
    name_like(kept, program.kept, real);
    join_path(path, program.dir, real);
    join_path(kept_path, program.dir, kept);
    if (!rename_noted(path, kept_path)) return STOPPED;

    // A launcher longer than the installed test allows would be taken for
    // the game's own program: it counts as damaged, like a short one.
    int16_t entry;
    if (archive_find(program.name, &entry) != 0 || archive_size(entry) > LAUNCHER_MAX_SIZE) {
        console_write("\n");
        print_member_message(MSG_BAD_MEMBER, program.name);
        return STOPPED_QUIETLY;
    }
    uint8_t bytes[LAUNCHER_MAX_SIZE];
    long n = (long)(archive_size(entry) & 0xFFFF);
    for (long i = 0; i < n; i++) {
        int16_t b = archive_read_byte(entry);
        if (b < 0) {
            archive_close_entry(entry);
            console_write("\n");
            print_member_message(MSG_BAD_MEMBER, program.name);
            return STOPPED_QUIETLY;
        }
        bytes[i] = (uint8_t)b;
    }
    archive_close_entry(entry);

    int written = write_whole_file(path, bytes, n);
    if (written == 1) {
        console_write("\n");
        print_message(MSG_CANNOT_CREATE, program.name);
        return STOPPED_QUIETLY;
    }
    if (written == 2) {
        print_line(MSG_CANNOT_WRITE, path);
        return STOPPED;
    }
    note_change(CREATED, path, nullptr);
    return DONE;
}

// Remove, for one of the two executables: the launcher deleted (kept in
// memory until the job is done, so that it can be put back), then the
// game's own one renamed back to its name. A half that is the game's own
// already counts as removed: nothing of it is touched, and the console
// says so, and that a kept copy left there stays.
int remove_launcher(const GameProgram& program) {
    char real[NAME_SIZE], path[PATH_SIZE], kept_path[PATH_SIZE];
    join_path(kept_path, program.dir, program.kept);
    join_path(path, program.dir, program.name);
    if (is_games_own(program)) {
        print_line(MSG_ALREADY_GAMES, path);
        if (dos_file_exists(kept_path)) {
            print_message(MSG_KEPT_COPY_STAYS, kept_path);
            console_write("\n");
        }
        return DONE;
    }
    if (dos_file_exists(path)) {
        real_name_of(real, program.dir, program.name);
        join_path(path, program.dir, real);
        DosFile* f = dos_open(path, "rb");
        long length = f ? dos_length(f) : -1;
        uint8_t* bytes = length >= 0 ? (uint8_t*)malloc((size_t)length + 1) : nullptr;
        bool read = bytes && (length == 0 || dos_read(bytes, (size_t)length, f) == (size_t)length);
        if (f) dos_close(f);
        if (!read || dos_remove(path) != 0) {
            free(bytes);
            print_line(MSG_CANNOT_DELETE, path);
            return STOPPED;
        }
        Change* c = note_change(DELETED, path, nullptr);
        c->bytes = bytes;
        c->length = length;
    } else {
        // Nothing to delete: the kept one gets the game's name in its style.
        char kept_real[NAME_SIZE];
        real_name_of(kept_real, program.dir, program.kept);
        name_like(real, program.name, kept_real);
        join_path(path, program.dir, real);
    }
    return rename_noted(kept_path, path) ? DONE : STOPPED;
}

// One half of a job for each of the two executables in turn; false (and
// everything put back) when one of them stops.
bool run_job(int (*half)(const GameProgram&)) {
    for (const GameProgram& program : game_programs) {
        int result = half(program);
        if (result != DONE) {
            put_back(result);
            return false;
        }
    }
    forget_changes();
    return true;
}

void install_mirtalon(void) {
    console_printf("\n%s\n%s\n\n%s\n%s\n%s\n%s\n", message_text(MSG_INSTALL_EXPLAINED),
                   message_text(MSG_INSTALL_EXPLAINED + 1), message_text(MSG_INSTALL_EXPLAINED + 2),
                   message_text(MSG_INSTALL_EXPLAINED + 3), message_text(MSG_INSTALL_EXPLAINED + 4),
                   message_text(MSG_INSTALL_EXPLAINED + 5));
    if (!ask_mirtalon_question(MSG_INSTALL_QUESTION)) return;
    // A kept name already taken would be overwritten by the rename: the
    // game's own executable or that copy would be lost. A half that is a
    // launcher already keeps the game's program under the kept name: it
    // needs it there, and the launcher must not take its place.
    for (const GameProgram& program : game_programs) {
        char kept_path[PATH_SIZE];
        join_path(kept_path, program.dir, program.kept);
        bool kept_there = dos_file_exists(kept_path) != 0;
        if (is_launcher(program) ? !kept_there : kept_there) {
            print_line(is_launcher(program) ? MSG_KEPT_MISSING : MSG_IN_THE_WAY, kept_path);
            return;
        }
    }
    if (!run_job(install_launcher)) return;
    console_printf("\n\n%s\n%s\n%s\n", message_text(MSG_INSTALLED), message_text(MSG_INSTALLED + 1),
                   message_text(MSG_INSTALLED + 2));
}

void remove_mirtalon(void) {
    if (!ask_mirtalon_question(MSG_REMOVE_QUESTION)) return;
    // Without its kept executable the game would be left without a program.
    // A half that is the game's own already needs none: it is left alone.
    for (const GameProgram& program : game_programs) {
        char kept_path[PATH_SIZE];
        join_path(kept_path, program.dir, program.kept);
        if (!is_games_own(program) && !dos_file_exists(kept_path)) {
            print_line(MSG_KEPT_MISSING, kept_path);
            return;
        }
    }
    if (!run_job(remove_launcher)) return;
    console_printf("\n%s\n%s\n", message_text(MSG_REMOVED), message_text(MSG_REMOVED + 1));
}

// Deletes a file of the program's own; a file that is not there is no
// failure. False when it is there and stays.
bool delete_own_file(const char* name) {
    if (!dos_file_exists(name)) return true;
    if (dos_remove(name) == 0) return true;
    console_write("\n");
    print_message(MSG_CANNOT_DELETE, name);
    return false;
}

// Deletes the licences folder with the files of ours in it; a folder that
// is not there is no failure. False when it stays (a file of the
// player's own in it, a link in its place).
bool delete_licences(void) {
    if (dos_remove_own_dir(licences_dir, licence_files, (int)(sizeof licence_files / sizeof *licence_files)) == 0) {
        return true;
    }
    console_write("\n");
    print_message(MSG_CANNOT_DELETE, licences_dir);
    return false;
}

}  // namespace

void mirtalon_install_or_remove(void) {
    const char* path = "UFOEXE\\GEOSCAPE.EXE";
    DosFile* f = dos_open(path, "rb");
    if (!f) {
        print_message(MSG_CANNOT_OPEN, path);
        console_write("\n");
        return;
    }
    long length = dos_length(f);
    dos_close(f);
    if (length > LAUNCHER_MAX_SIZE) install_mirtalon();
    else remove_mirtalon();
}

void uninstall_program(void) {
    // The question is a format without arguments: "%%" is a percent sign.
    char question[512];
    format_message_texts(question, sizeof question, MSG_UNINSTALL_QUESTION, nullptr, 0);
    console_write(question);
    int key;
    do {
        key = console_read_key();
    } while (key >= 0 && key != 's' && key != 'S' && key != 'n' && key != 'N');
    if (key == 's' || key == 'S') {
        console_printf("\n%s", message_text(MSG_UNINSTALL_DELETING));
        bool all = true;
        for (const char* name : own_files) all = delete_own_file(name) && all;
        all = delete_licences() && all;
        // The program itself only from this directory: a copy elsewhere may
        // serve other games.
        char own_name[PATH_SIZE];
        if (dos_own_program_name(own_name, sizeof own_name) == 0) {
            all = delete_own_file(own_name) && all;
        } else {
            console_printf("\n%s", message_text(MSG_PROGRAM_ELSEWHERE));
        }
        console_printf("\n\n%s\n%s\n%s\n", message_text(all ? MSG_UNINSTALL_DONE : MSG_NOT_ALL_DELETED),
                       message_text(MSG_UNINSTALL_DONE + 1), message_text(MSG_UNINSTALL_DONE + 2));
    }
    print_closing_message();
}
