// The host layer's files, with DOS-style relative paths (part of the host
// layer: platform.h includes this header).
//
// Paths are code page 437 text with backslash (or slash) as the separator,
// relative to the current directory ("GAME_7\SOLDIER.DAT", "..\UFO2EXE"),
// or from the root for a place of the player's own. Each component is
// matched against the directory without regard to case; names are stored as
// UTF-8 on disk. Creating a file whose name exists in another case replaces
// that file.
//
// Links. Nothing is created, written, read for a save, listed or removed
// through a symbolic link (on Windows: a reparse point, a junction or a
// symbolic link). Every path is walked one component at a time from the
// current directory, each directory opened relative to the one before it
// without following a link, and the file at its end opened the same way and
// checked for what it is after opening: a regular file, or a real directory.
// A FIFO, a device or a socket is refused without waiting on it. A link where
// a file or folder of ours should be is left as it is. The links that are
// followed, on purpose:
//   - the current directory itself (the game directory the player started
//     the program in), however it was reached;
//   - a first component KORBAK that is a link to a real directory, made by
//     the running user (or by root): the player's way of keeping the backups
//     on another disk. One made by another user is not followed;
//   - in a path from the root (the player's own place and the system's
//     temporary directory), the directories above its last component when
//     the link belongs to root or to the running user ($HOME on another
//     disk); the own place itself is checked with dos_check_private_dir.
// On Windows KORBAK may be a junction or a directory link (Windows tells no
// owner of a link cheaply), and the components of a path from a drive root
// are followed as the system gives them.
#pragma once

#include <cstddef>
#include <cstdint>

struct DosFile;

// mode: "rb" read, "wb" create or truncate, "r+b" read and write. Only a
// regular file is opened, never through a link.
DosFile* dos_open(const char* path, const char* mode);
// dos_open(path, "wb") for a file that gets no more than the permission
// bits in mode: a new one is made with them (less the umask), one there
// already loses the others. (Windows has no such bits.)
DosFile* dos_create(const char* path, unsigned mode);
// The permission bits (0777) of a regular file or a real directory, no
// link followed; -1 when there is neither. On Windows 0444 or 0666.
int dos_mode_of(const char* path);
// Like fread/fwrite: the number of bytes moved.
size_t dos_read(void* buffer, size_t count, DosFile* file);
size_t dos_write(const void* buffer, size_t count, DosFile* file);
// The next byte, or -1 at the end of the file or on an error.
int dos_getc(DosFile* file);
// Seek from the start of the file; 0 ok.
int dos_seek(DosFile* file, long offset);
// Length of an open file, -1 on an error.
long dos_length(DosFile* file);
// Writes out what is buffered and syncs the file to the disk; 0 ok.
int dos_sync(DosFile* file);
// Closes; 0 when everything written reached the file.
int dos_close(DosFile* file);
// Syncs the directory that holds the file or directory at path (after a
// file was made, renamed or removed in it); 0 ok.
int dos_sync_dir_of(const char* path);
// 1 when the directory's sync that followed the last file renamed or
// directory made or renamed (dos_rename, dos_make_dir, dos_rename_dir)
// failed: the change is made, but the disk may not hold it yet.
int dos_dir_sync_failed(void);
// Renames a regular file, replacing an existing destination (a regular
// file, never a link) in one step; 0 ok, 1 not.
int dos_rename(const char* from, const char* to);
// Removes a regular file: 0 removed; 1 it could not be (missing, or the
// system refused); 2 what is there is no file of ours (a link, which stays
// as it is, a directory, a FIFO or a device).
int dos_remove(const char* path);
int dos_chdir(const char* path);
// Reads a whole file into a new buffer (malloc'd, the caller frees it; at
// least one byte is allocated) for looking at what it holds: no test seam
// stops it. Never through a link, never waiting on a FIFO. 0 read; 1 the
// file is missing; 2 it is there but cannot be read; 3 it is no regular
// file (a link, a FIFO, a device, a directory); 4 it is longer than
// max_length bytes (nothing is read).
int dos_peek_file(const char* path, size_t max_length, uint8_t** bytes, size_t* length);
enum { DOS_PEEK_READ = 0, DOS_PEEK_MISSING = 1, DOS_PEEK_UNREADABLE = 2, DOS_PEEK_NOT_A_FILE = 3,
       DOS_PEEK_TOO_LONG = 4 };
// Length of a regular file by name; -1 when it cannot be opened.
long dos_file_length(const char* path);
// 1 when a regular file of that name is there (not a link to one).
int dos_file_exists(const char* path);
// 1 when anything stands at the path, whatever it is (a file, a folder, a
// link, a FIFO), or what is there cannot be looked at; 0 when nothing is.
// Nothing is opened but the folders on the way.
int dos_name_taken(const char* path);
// 1 when the file exists and nobody may write it (no write permission at
// all: the read-only attribute of a DOS file).
int dos_file_read_only(const char* path);
// 1 when a file of that name could be made anew (its directory takes new
// files, and no directory stands in its place); nothing is changed. An
// injected failure of creating (DOS_FAIL_CREATE) makes it 0.
int dos_file_could_be_created(const char* path);
// The name an existing file has on disk, in code page 437 (the last path
// component only, in its real case); 0 ok, 1 when there is no such file.
int dos_real_name(const char* path, char* out, size_t size);
// The host path that a DOS path resolves to (for messages and tests).
void dos_host_path(const char* path, char* out, size_t size);

// Whether a file that names itself ours (a save record, a temporary file)
// may be taken as such: DOS_OURS_OK for a regular file with one name, owned
// by the running user (on Windows whoever owns it), that neither its group
// nor others may write. Nothing is followed or read.
enum { DOS_OURS_OK = 0, DOS_OURS_MISSING = 1, DOS_OURS_NOT_A_FILE = 2, DOS_OURS_LINKED = 3,
       DOS_OURS_FOREIGN = 4, DOS_OURS_OPEN = 5, DOS_OURS_UNKNOWN = 6 };
int dos_check_own_file(const char* path);
// 1 when the file at temp, in the directory of the file at path, may be a
// temporary file made for it by the running user: a regular file with one
// name, the running user's or (as root, who gives a temporary file the owner
// of the file it replaces, or of the directory for a new one) that owner's.
int dos_temp_is_ours(const char* temp, const char* path);
// 0 when the file has other names too and is not the running user's (as
// root: its owner is not its directory's owner): rewriting it where it is
// would write into a file that may be anybody's. 1 otherwise.
int dos_may_rewrite_in_place(const char* path);
// Puts a new file at path, through the temporary temp_name beside it,
// mode 0600 and the running user's (never given to the directory's owner),
// synced, renamed and its directory synced; never over anything at path.
// DOS_REPLACE_OK, _NOT_CREATED, _NOT_WRITTEN, _NOT_REPLACED (something is
// at path) or _UNCONFIRMED (in place, the directory's sync failed).
int dos_write_private_file(const char* path, const char* temp_name, const void* bytes, size_t length);

// Directories, with paths as for files. dos_make_dir: 0 made; 1 not, also
// when the name is taken already. dos_remove_dir: 0 removed; 1 not (only an
// empty real directory goes, never a link). dos_rename_dir: 0 renamed; 1
// not, also when `to` exists: nothing is ever replaced by it.
// dos_dir_exists: 1 for a real directory (or an allowed link to one, as
// above). dos_make_dir's mode: the permission bits it gets at most (less
// the umask).
int dos_make_dir(const char* path, unsigned mode = 0777);
int dos_remove_dir(const char* path);
int dos_rename_dir(const char* from, const char* to);
int dos_dir_exists(const char* path);
// 1 when the file system renames a folder (dos_rename_dir works), 0 when it
// has no such call (the browser's): a folder then keeps the name it was
// made with, and dos_rename_dir fails with ENOSYS.
int dos_renames_folders(void);
// Removes the files of `names` (matched without regard to case) from the
// directory at path, then the directory itself when nothing else is left in
// it. Nothing is reached through a link: a directory that is a link stays
// as it is, and so does an entry that is a link or no plain file. 0 when
// the directory is gone (or was never there), 1 when it stays.
int dos_remove_own_dir(const char* path, const char* const* names, int count);

enum { DOS_NAME_SIZE = 64 };
struct DosDirEntry {
    char name[DOS_NAME_SIZE];  // code page 437
    uint8_t is_dir;            // a real directory
    uint8_t is_link;           // a symbolic link (reparse point), whatever it names
    uint8_t is_file;           // a regular file
};
// The entries of a directory, without "." and "..", in no particular order;
// what each is, is told without following a link. Names without a code page
// 437 form, or longer than DOS_NAME_SIZE - 1, are left out. At most max
// entries are stored; the result is the number of entries found (more than
// max when some could not be stored), or -1 when the directory cannot be
// read (also when the path names a link).
int dos_list_dir(const char* path, DosDirEntry* entries, int max);

// The player's own place: 0 a real directory owned by the running user
// that nobody else may write (no write bit for group or others); 1 missing;
// 2 a link; 3 owned by another user; 4 writable by group or others; 5 it
// cannot be looked at (or it is no directory). On Windows 3 and 4 are not
// told (the place under %LOCALAPPDATA% is the user's by the system's rules).
enum { DOS_PRIVATE_OK = 0, DOS_PRIVATE_MISSING = 1, DOS_PRIVATE_LINK = 2, DOS_PRIVATE_FOREIGN = 3,
       DOS_PRIVATE_OPEN = 4, DOS_PRIVATE_UNKNOWN = 5 };
// With root_may_own, one of root's passes as well (a folder above it).
int dos_check_private_dir(const char* path, int root_may_own = 0);
// Makes the directory with mode 0700, and every missing one above it (those
// 0700 too); a directory already there is left as it is. 0 it is there.
int dos_make_private_dir(const char* path);

// Replacing a whole file safely. The new contents go into a temporary file
// beside the file (created with the old file's permissions, or 0600, and
// given the old file's owner and group), which is synced and put in the
// old one's place; the directory is synced after it. On Linux that is an
// exchange (renameat2 RENAME_EXCHANGE) where the file system has one: the
// old file then sits at the temporary name, its bytes are read back into
// `displaced_bytes`, and the caller may compare them with what it read
// before and, when the game saved meanwhile, put the game's version back
// with dos_swap_back. Without an exchange (another file system, or the
// file is new) it is a plain rename; on Windows ReplaceFileW with the
// temporary name as its backup, the same exchange.
//
// Where no temporary file can be had (a directory the user may not write,
// an owner or group that cannot be given to it, a file with several hard
// links), the file is rewritten in place instead: written from the start,
// cut to the new length, synced and read back; should any of that fail,
// the old bytes, kept in memory, are written back. A read-back that shows
// neither the new bytes nor a mix of old and new (as a write of ours cut
// short leaves it) is another program's write: the file stays as it is,
// DOS_REPLACE_NOT_REPLACED with `overwritten` set.
//
// The file and the temporary file are reached as every file is (no link
// followed): a link at the file's name is refused (DOS_REPLACE_NOT_CREATED)
// and left alone. A file is replaced only when the running user may write
// it; a file with no write permission bit at all (DOS's read-only
// attribute) is never replaced, not even by root. A file that does not
// exist yet is created.
enum {
    DOS_REPLACE_OK = 0,
    DOS_REPLACE_NOT_CREATED = 1,   // no temporary file, and no way to rewrite it in place; nothing changed
    DOS_REPLACE_NOT_WRITTEN = 2,   // writing the temporary file failed; nothing changed
    DOS_REPLACE_NOT_REPLACED = 3,  // the temporary file could not take the old one's place; nothing changed
    DOS_REPLACE_READ_ONLY = 4,     // the user may not write the file; nothing changed
    DOS_REPLACE_NOT_REWRITTEN = 5, // rewriting in place failed; the old bytes are back
    DOS_REPLACE_UNCONFIRMED = 6,   // the new contents are in place, but the final sync or close failed
    DOS_REPLACE_DAMAGED = 7,       // rewriting in place failed and the old bytes could not go back
    DOS_REPLACE_NOT_READ = 8       // the old file cannot be read (its bytes are kept for putting back)
};

struct DosPlace;  // inside the host layer: the opened directory of the file

// The state of one replacement between its steps. Fill it with
// dos_prepare_replace; end it with dos_release_replace in every case.
struct DosReplacement {
    int way;                    // 0 nothing prepared, 1 by a temporary file, 2 in place
    int existed;                // the file existed before
    int temp_left;              // the temporary file is on the disk
    int kept;                   // the temporary file is to stay (dos_keep_new_contents)
    int exchanged;              // the finish swapped the new file in: the old one is at the temporary name
    int overwritten;            // a rewrite in place read back another's write (the game saved meanwhile):
                                // the file is left as that left it (DOS_REPLACE_NOT_REPLACED)
    intptr_t handle;            // the file opened for rewriting in place, or -1
    DosPlace* place;            // the file's directory, opened (null when none)
    char name[1024];            // the file's name in it (UTF-8, as on disk)
    char temp_name[1024];       // the temporary file's name in it (UTF-8)
    char target[4096];          // host path of the file replaced
    char temp[4096];            // host path of the temporary file
    char path[4096];            // the path as given (code page 437)
    unsigned mode;              // permission bits of the old file
    unsigned uid, gid;          // its owner and group
    uint64_t device;            // the file system it is on
    uint8_t* old_bytes;         // the old contents (malloc'd), old_length bytes
    size_t old_length;
    const uint8_t* new_bytes;   // the caller's new contents, new_length bytes
    size_t new_length;
    // After an exchange: what the file swapped out holds, read without a
    // link followed and at most old_length + 64 KiB (malloc'd, freed by the
    // release). displaced_state 0 read, 1 missing, 2 unreadable (also: not
    // a regular file, or longer than that bound).
    uint8_t* displaced_bytes;
    size_t displaced_length;
    int displaced_state;
};
// Checks the file, reads its old contents and, by the temporary-file way,
// writes and syncs the temporary file. temp_name is the temporary file's
// name (no directory). new_bytes must stay valid until the release.
// DOS_REPLACE_OK, or a failure code with nothing changed on the disk.
int dos_prepare_replace(DosReplacement* r, const char* path, const char* temp_name,
                        const void* new_bytes, size_t new_length);
// 1 when dos_finish_replace will put the new file in by an exchange, so
// that the check of the old file against what was read can run after it,
// on the bytes swapped out; 0 when the caller must check just before the
// finish (a file system without an exchange, a new file, or a rewrite in
// place). Valid after a successful prepare.
int dos_can_exchange(const DosReplacement* r);
// Puts the new contents in place: DOS_REPLACE_OK, DOS_REPLACE_UNCONFIRMED,
// or a failure code that says what the file holds now.
int dos_finish_replace(DosReplacement* r);
// After a finish by an exchange: exchanges again, so that the file swapped
// out is back at the file's name and the new contents at the temporary
// name (synced; removed by the release unless kept). 0 ok; 1 not
// (nothing was exchanged, or the exchange failed: nothing changed).
int dos_swap_back(DosReplacement* r);
// After a finished replacement: puts the old contents back by the same
// way. DOS_REPLACE_OK, or a failure code as for dos_finish_replace.
int dos_undo_replace(DosReplacement* r);
// Leaves the new contents in a file of their own: the temporary file when
// it holds them, otherwise a new one beside the file or, where that cannot
// be, in the system's temporary directory. Its path (code page 437) goes
// into out; 0 ok, 1 when no such file could be written.
int dos_keep_new_contents(DosReplacement* r, char* out, size_t size);
// Removes the temporary file (unless kept), closes and frees everything.
void dos_release_replace(DosReplacement* r);
// All of it for one file: prepare, finish, release.
int dos_replace_file(const char* path, const char* temp_name, const void* bytes, size_t length);

// Why the last file operation that failed did fail, from its error number:
// the disk or the user's quota is full; the user may not do it; the file
// system is mounted read-only; any other error of the disk or the system;
// on Windows, another program (the game) holds the file open. Only
// failures set it; dos_clear_cause forgets it. A lock that another holder
// keeps sets no cause.
enum {
    DOS_CAUSE_NONE = 0, DOS_CAUSE_DISK_FULL = 1, DOS_CAUSE_NO_PERMISSION = 2,
    DOS_CAUSE_READ_ONLY_FS = 3, DOS_CAUSE_IO = 4, DOS_CAUSE_IN_USE = 5
};
int dos_last_cause(void);
void dos_clear_cause(void);

// An exclusive advisory lock, held until dos_unlock, on a directory or on a
// file of ours (made when it is missing). Waits up to wait_ms milliseconds
// for another holder (another process, or another lock of this one) to let
// go. 0 taken (*lock set), 1 another holder keeps it, 2 it cannot be had at
// all.
// On Linux a directory is locked itself (flock): nothing is made in it, and
// a user who may only read it takes the same lock as its owner. On Windows a
// directory's lock is a lock (LockFileEx) on the file KORVADEN.LCK in it,
// made when missing, which every process of every logon session sees alike;
// where that file can be neither made nor opened (a folder the user may only
// read), a Global\ mutex named by the folder's identity stands in.
struct DosLock;
int dos_lock(const char* path, int wait_ms, DosLock** lock);
void dos_unlock(DosLock* lock);

// 1 when the running user may make and remove files in the directory.
int dos_dir_writable(const char* path);
// The current directory as an absolute host path, in code page 437; 0 ok.
int dos_current_dir(char* out, size_t size);
// The player's own place for what the program keeps of its own, as an
// absolute path (code page 437): $XDG_STATE_HOME/korvaden, else
// $HOME/.local/state/korvaden (on Windows %LOCALAPPDATA%\korvaden). It is
// not made here. 0 ok, 1 none known (also one whose name holds a backslash
// on Linux, which a path of ours would read as a separator).
int dos_state_place(char* out, size_t size);
// Makes a directory and every missing one above it; 0 it is there.
int dos_make_dirs(const char* path);
