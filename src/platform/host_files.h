// Inside the host layer: the few primitives of a file system that each
// system supplies (host_files_posix.cpp for Linux, win32/host_files.cpp for
// Windows). Everything the files interface (files.h) does above them, the
// walk of a path aside, is written once (file_layer.cpp, file_replace.cpp),
// and the test seams (file_seams.h) sit between that shared code and these
// calls, so that a test on Linux runs the same steps that Windows takes.
//
// No primitive follows a link except where files.h says so, and none
// touches a test seam. Failures return -1 (or HOST_NONE) with errno set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"

// An open file: a descriptor on Linux, a HANDLE on Windows.
using HostHandle = intptr_t;
constexpr HostHandle HOST_NONE = -1;

enum HostKind { HOST_MISSING, HOST_FILE, HOST_DIR, HOST_LINK, HOST_OTHER };
struct HostInfo {
    HostKind kind;
    uint64_t size;
    unsigned mode;      // permission bits (on Windows 0444 or 0666, from the read-only attribute)
    unsigned uid, gid;  // owner and group (0 on Windows)
    unsigned links;     // names the file has (hard links)
    uint64_t device;    // the file system it is on
};

// An opened directory (DosPlace, files.h): how each system holds one.
// Walks a path: the directory that holds its last component, reached with
// no link followed but the allowed ones (files.h), and that component's
// name as the directory stores it (matched without regard to case), or as
// given when nothing matches. With `whole`, or for a path that names no
// component ("", "."), the directory the path names itself is opened, and
// the name is ".".
int host_open_parent(const char* path, DosPlace** place, std::string* name, bool whole = false);
void host_close_place(DosPlace* place);
// The host path of a name in the place (for messages and the test log).
std::string host_path_in(const DosPlace* place, const std::string& name);
// What a name is, without following a link ("." the place itself). 0 with
// info->kind HOST_MISSING when there is nothing of that name.
int host_info_at(DosPlace* place, const std::string& name, HostInfo* info);

enum HostOpen {
    HOST_OPEN_READ,        // an existing file, for reading
    HOST_OPEN_UPDATE,      // an existing file, for reading and writing
    HOST_OPEN_CREATE_NEW,  // a new file (EEXIST when the name is taken), read and write
    HOST_OPEN_TRUNCATE     // an existing file cut to nothing, or a new one, for writing
};
// Opens a regular file, never through a link (ELOOP), never waiting on a
// FIFO or a device, which are refused (ENXIO), as is a directory (EISDIR).
// mode: the permission bits of a new file.
HostHandle host_open_at(DosPlace* place, const std::string& name, HostOpen how, unsigned mode);
int host_handle_info(HostHandle h, HostInfo* info);
// Bytes read or written at the offset; 0 at the end of the file; -1.
long host_read_at(HostHandle h, void* buffer, size_t count, uint64_t at);
long host_write_at(HostHandle h, const void* bytes, size_t count, uint64_t at);
int host_sync(HostHandle h);
int host_truncate(HostHandle h, uint64_t length);
int host_close(HostHandle h);
// Gives the file this owner and group (on Windows nothing to do); then
// these permission bits, which a file system without them may ignore.
int host_give_owner(HostHandle h, unsigned uid, unsigned gid);
void host_give_mode(HostHandle h, unsigned mode);
// What root makes anew in a directory belongs to that directory's owner
// and group, as the game's own files there do (a run under sudo); others
// make their files as their own. h the new file, or HOST_NONE and the name
// of a new directory.
void host_adopt(DosPlace* place, HostHandle h, const std::string& name);
// The permission bits a new file gets (0666 less the umask).
unsigned host_new_file_mode(void);
// 1 when the running user may write the file of that name.
int host_may_write_at(DosPlace* place, const std::string& name);

// Renames within or across places. HOST_RENAME_REPLACE: an existing `to`
// (a file) is replaced in one step. HOST_RENAME_KEEP: an existing `to`
// stays, EEXIST; where the file system has no rename that refuses to
// replace, it looks first (nothing else renames in our folders while the
// lock is held), as HOST_RENAME_KEEP_LOOKING always does.
enum HostRename { HOST_RENAME_REPLACE, HOST_RENAME_KEEP, HOST_RENAME_KEEP_LOOKING };
int host_rename_at(DosPlace* from_place, const std::string& from, DosPlace* to_place, const std::string& to,
                   HostRename how);
// Swaps two files of one place in one step. EINVAL or ENOSYS: the file
// system has no such exchange (nothing changed).
int host_exchange_at(DosPlace* place, const std::string& a, const std::string& b);
int host_remove_at(DosPlace* place, const std::string& name);
int host_remove_dir_at(DosPlace* place, const std::string& name);
int host_make_dir_at(DosPlace* place, const std::string& name, unsigned mode);
// Puts the place's entries (made, renamed, removed) on the disk: 0 synced,
// 1 the system or the file system has no such sync (nothing to do), -1.
int host_sync_place(DosPlace* place);
// Calls `each` for every entry but "." and "..", with its stored name
// (UTF-8) and what it is (no link followed); 0, or -1 when the place
// cannot be read.
int host_list(DosPlace* place, void (*each)(const char* name, HostKind kind, void* context), void* context);
// The user running us owns the entry (on Windows: always 1).
int host_owned_by_user(const HostInfo* info);
// 1 when running as root (on Windows: never).
int host_running_as_root(void);
// The name as the place stores it of a code page 437 name (matched without
// regard to case), or its UTF-8 form when nothing matches.
std::string host_stored_name(DosPlace* place, const char* name);
// The system's directory for temporary files, opened.
int host_open_temp_place(DosPlace** place);

// A C stream over an open file (the handle then belongs to the stream), and
// the handle of a stream's file.
FILE* host_stream(HostHandle h, const char* mode);
HostHandle host_handle_of(FILE* f);
