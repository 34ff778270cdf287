// Inside the host layer: the files interface of files.h, written once for
// both systems above the primitives of host_files.h. The test seams
// (file_seams.h) are taken here, at each call of a primitive that may fail
// or change the disk.
#include "platform/file_layer.h"
#include "platform/file_seams.h"
#include "platform/host_files.h"
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// --- the pieces of a walk -------------------------------------------------

bool same_name_folded(const char* a, const char* b) {
    for (;; a++, b++) {
        if (cp437_upper((uint8_t)*a) != cp437_upper((uint8_t)*b)) return false;
        if (*a == 0) return true;
    }
}

std::vector<std::string> path_components(const char* path) {
    std::vector<std::string> parts;
    std::string comp;
    for (const char* p = path;; p++) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (!comp.empty() && comp != ".") parts.push_back(comp);
            comp.clear();
            if (*p == 0) break;
        } else {
            comp += *p;
        }
    }
    return parts;
}

std::string path_joined(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// --- the steps with their seams --------------------------------------------

int sync_handle(HostHandle h, const std::string& path) {
    if (should_fail(DOS_FAIL_SYNC)) return failing(1);
    if (host_sync(h) != 0) return failing(1);
    note_event(DOS_EVENT_FILE_SYNC, path);
    return 0;
}

namespace {
// The last sync of a directory failed.
int place_sync_failed;
}  // namespace

int sync_place(DosPlace* place) {
    place_sync_failed = 1;
    if (should_fail(DOS_FAIL_DIR_SYNC)) return failing(1);
    int synced = host_sync_place(place);
    if (synced < 0) return failing(1);
    if (synced == 0) note_event(DOS_EVENT_DIR_SYNC, host_path_in(place, "."));
    place_sync_failed = 0;
    return 0;
}

int dos_dir_sync_failed(void) {
    return place_sync_failed;
}

int close_handle(HostHandle h) {
    int failed = host_close(h) != 0 ? failing(1) : 0;
    if (should_fail(DOS_FAIL_CLOSE)) failed = failing(1);
    return failed;
}

int write_all(HostHandle h, const uint8_t* bytes, size_t length, uint64_t at) {
    size_t done = 0;
    while (done < length) {
        size_t want = length - done;
        if (want > ((size_t)1 << 30)) want = (size_t)1 << 30;
        if (should_fail(DOS_FAIL_WRITE)) return failing(1);
        if (should_fail(DOS_FAIL_SHORT_WRITE)) {
            // Part of the bytes go out, then the disk is full.
            int error = errno;
            if (want / 2 > 0 && host_write_at(h, bytes + done, want / 2, at + done) < 0) return failing(1);
            errno = error;
            return failing(1);
        }
        long n = host_write_at(h, bytes + done, want, at + done);
        if (n < 0) return failing(1);
        if (n == 0) {
            errno = ENOSPC;
            return failing(1);
        }
        done += (size_t)n;
    }
    return 0;
}

int read_whole(HostHandle h, size_t max_length, uint8_t** bytes, size_t* length) {
    *bytes = nullptr;
    *length = 0;
    HostInfo info;
    if (host_handle_info(h, &info) != 0) return DOS_PEEK_UNREADABLE;
    if (info.size > max_length) return DOS_PEEK_TOO_LONG;
    // The file may grow while it is read: up to one byte past the bound.
    std::vector<uint8_t> all;
    uint8_t block[65536];
    for (;;) {
        long n = host_read_at(h, block, sizeof block, all.size());
        if (n < 0) return DOS_PEEK_UNREADABLE;
        if (n == 0) break;
        all.insert(all.end(), block, block + n);
        if (all.size() > max_length) return DOS_PEEK_TOO_LONG;
    }
    uint8_t* buffer = (uint8_t*)malloc(all.empty() ? 1 : all.size());
    if (!buffer) return DOS_PEEK_UNREADABLE;
    if (!all.empty()) memcpy(buffer, all.data(), all.size());
    *bytes = buffer;
    *length = all.size();
    return DOS_PEEK_READ;
}

void remove_ours(DosPlace* place, const std::string& name) {
    int error = errno;
    change_point();
    host_remove_at(place, name);
    errno = error;
}

Opened::Opened(const char* path) {
    if (host_open_parent(path, &place, &name) != 0) place = nullptr;
}

Opened::~Opened() {
    host_close_place(place);
}

HostKind Opened::kind() {
    HostInfo info;
    if (host_info_at(place, name, &info) != 0) return HOST_OTHER;
    return info.kind;
}

namespace {

// errno for a name that is there but no regular file.
void set_not_a_file_errno(HostKind kind) {
    errno = kind == HOST_LINK ? ELOOP : kind == HOST_DIR ? EISDIR : kind == HOST_MISSING ? ENOENT : ENXIO;
}

}  // namespace

// --- open files -----------------------------------------------------------

namespace {

// dos_open, a file made or cut to nothing getting no more than the
// permission bits `allowed`.
DosFile* open_file(const char* path, const char* mode, unsigned allowed) {
    bool writing = mode[0] == 'w';
    bool update = strchr(mode, '+') != nullptr;
    if (should_fail(writing ? DOS_FAIL_CREATE : DOS_FAIL_OPEN_READ)) return failing(nullptr);
    Opened at(path);
    if (!at.ok()) return failing(nullptr);
    bool is_new = writing && at.kind() == HOST_MISSING;
    HostOpen how = writing ? HOST_OPEN_TRUNCATE : update ? HOST_OPEN_UPDATE : HOST_OPEN_READ;
    HostHandle h = host_open_at(at.place, at.name, how, allowed & 0666);
    if (h == HOST_NONE) return failing(nullptr);
    if (is_new) host_adopt(at.place, h, at.name);
    HostInfo info;
    if (writing && host_handle_info(h, &info) == 0 && (info.mode & ~allowed & 07777) != 0)
        host_give_mode(h, info.mode & allowed);
    FILE* f = host_stream(h, writing ? "wb" : update ? "r+b" : "rb");
    if (!f) return failing(nullptr);
    return new DosFile{f, 0, host_path_in(at.place, at.name)};
}

}  // namespace

DosFile* dos_open(const char* path, const char* mode) {
    return open_file(path, mode, 0666);
}

DosFile* dos_create(const char* path, unsigned mode) {
    return open_file(path, "wb", mode & 0666);
}

int dos_mode_of(const char* path) {
    Opened at(path);
    HostInfo info;
    if (!at.ok() || host_info_at(at.place, at.name, &info) != 0) return -1;
    return info.kind == HOST_FILE || info.kind == HOST_DIR ? (int)(info.mode & 0777) : -1;
}

// A length as a long, which has 32 bits on Windows: a file longer than a
// long can say is told as the longest it can, never as a negative length
// or a short one.
static long length_as_long(uint64_t size) {
    return size > (uint64_t)LONG_MAX ? LONG_MAX : (long)size;
}

long dos_length(DosFile* file) {
    if (!file) return -1;
    fflush(file->f);
    HostInfo info;
    if (host_handle_info(host_handle_of(file->f), &info) != 0) return -1;
    return length_as_long(info.size);
}

int dos_sync(DosFile* file) {
    if (!file) return 1;
    if (fflush(file->f) != 0) file->failed = failing(1);
    if (sync_handle(host_handle_of(file->f), file->host) != 0) file->failed = 1;
    return file->failed ? 1 : 0;
}

// --- names ----------------------------------------------------------------

int dos_rename(const char* from, const char* to) {
    if (should_fail(DOS_FAIL_RENAME)) return failing(1);
    Opened a(from);
    Opened b(to);
    if (!a.ok() || !b.ok()) return failing(1);
    HostKind ka = a.kind();
    HostKind kb = b.kind();
    if (ka != HOST_FILE || (kb != HOST_FILE && kb != HOST_MISSING)) {
        set_not_a_file_errno(ka != HOST_FILE ? ka : kb);
        return failing(1);
    }
    if (host_rename_at(a.place, a.name, b.place, b.name, HOST_RENAME_REPLACE) != 0) return failing(1);
    note_event(DOS_EVENT_RENAME, host_path_in(a.place, a.name), host_path_in(b.place, b.name));
    sync_place(b.place);
    return 0;
}

int dos_remove(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE)) return failing(1);
    Opened at(path);
    if (!at.ok()) return failing(1);
    HostKind kind = at.kind();
    if (kind == HOST_MISSING) {
        errno = ENOENT;
        return failing(1);
    }
    if (kind != HOST_FILE) return 2;
    return host_remove_at(at.place, at.name) == 0 ? 0 : failing(1);
}

int dos_sync_dir_of(const char* path) {
    Opened at(path);
    if (!at.ok()) return failing(1);
    return sync_place(at.place);
}

int dos_peek_file(const char* path, size_t max_length, uint8_t** bytes, size_t* length) {
    *bytes = nullptr;
    *length = 0;
    Opened at(path);
    if (!at.ok()) return errno == ENOENT || errno == ENOTDIR ? DOS_PEEK_MISSING : DOS_PEEK_UNREADABLE;
    HostKind kind = at.kind();
    if (kind == HOST_MISSING) return DOS_PEEK_MISSING;
    if (kind != HOST_FILE) return DOS_PEEK_NOT_A_FILE;
    HostHandle h = host_open_at(at.place, at.name, HOST_OPEN_READ, 0);
    if (h == HOST_NONE) {
        if (errno == ENOENT) return DOS_PEEK_MISSING;
        return errno == ELOOP || errno == ENXIO || errno == EISDIR ? DOS_PEEK_NOT_A_FILE : DOS_PEEK_UNREADABLE;
    }
    int read = read_whole(h, max_length, bytes, length);
    host_close(h);
    return read;
}

long dos_file_length(const char* path) {
    Opened at(path);
    if (!at.ok() || at.kind() != HOST_FILE) return -1;
    HostHandle h = host_open_at(at.place, at.name, HOST_OPEN_READ, 0);
    if (h == HOST_NONE) return -1;
    HostInfo info;
    long length = host_handle_info(h, &info) == 0 ? length_as_long(info.size) : -1;
    host_close(h);
    return length;
}

int dos_file_exists(const char* path) {
    Opened at(path);
    return at.ok() && at.kind() == HOST_FILE ? 1 : 0;
}

int dos_name_taken(const char* path) {
    Opened at(path);
    if (!at.ok()) return errno == ENOENT || errno == ENOTDIR ? 0 : 1;
    return at.kind() == HOST_MISSING ? 0 : 1;
}

int dos_file_read_only(const char* path) {
    Opened at(path);
    HostInfo info;
    if (!at.ok() || host_info_at(at.place, at.name, &info) != 0 || info.kind != HOST_FILE) return 0;
    return (info.mode & 0222) == 0 ? 1 : 0;
}

int dos_real_name(const char* path, char* out, size_t size) {
    Opened at(path);
    if (!at.ok() || at.kind() == HOST_MISSING) return 1;
    utf8_to_cp437(at.name.c_str(), out, size, '?');
    return 0;
}

// --- directories ----------------------------------------------------------

int dos_make_dir(const char* path, unsigned mode) {
    if (should_fail(DOS_FAIL_MAKE_DIR)) return failing(1);
    Opened at(path);
    if (!at.ok()) return failing(1);
    if (host_make_dir_at(at.place, at.name, mode & 0777) != 0) return failing(1);
    note_event(DOS_EVENT_MAKE_DIR, host_path_in(at.place, at.name));
    host_adopt(at.place, HOST_NONE, at.name);
    sync_place(at.place);
    return 0;
}

int dos_remove_dir(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE_DIR)) return failing(1);
    Opened at(path);
    if (!at.ok()) return failing(1);
    HostKind kind = at.kind();
    if (kind != HOST_DIR) {
        set_not_a_file_errno(kind);
        return kind == HOST_MISSING ? failing(1) : 1;
    }
    return host_remove_dir_at(at.place, at.name) == 0 ? 0 : failing(1);
}

int dos_remove_own_dir(const char* path, const char* const* names, int count) {
    {
        Opened at(path);
        if (!at.ok()) return 1;
        HostKind kind = at.kind();
        if (kind == HOST_MISSING) return 0;
        if (kind != HOST_DIR) return 1;
    }
    // Each file is removed by its own path, which is walked again without
    // following a link: what is not a plain file of ours stays, and so
    // does the folder then.
    for (int i = 0; i < count; i++) {
        std::string file = std::string(path) + "\\" + names[i];
        if (dos_file_exists(file.c_str())) dos_remove(file.c_str());
    }
    return dos_remove_dir(path) == 0 ? 0 : 1;
}

int dos_rename_dir(const char* from, const char* to) {
    if (!dos_renames_folders()) {
        errno = ENOSYS;
        return failing(1);
    }
    if (should_fail(DOS_FAIL_RENAME_DIR)) return failing(1);
    Opened a(from);
    Opened b(to);
    if (!a.ok() || !b.ok()) return failing(1);
    HostKind ka = a.kind();
    if (ka != HOST_DIR) {
        set_not_a_file_errno(ka);
        return failing(1);
    }
    HostRename how = should_fail(DOS_FAIL_NO_REPLACE_RENAME) ? HOST_RENAME_KEEP_LOOKING : HOST_RENAME_KEEP;
    if (host_rename_at(a.place, a.name, b.place, b.name, how) != 0) return failing(1);
    note_event(DOS_EVENT_RENAME, host_path_in(a.place, a.name), host_path_in(b.place, b.name));
    sync_place(b.place);
    return 0;
}

namespace {

// Opens the directory a path names as a place of its own.
DosPlace* open_place(const char* path) {
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name, true) != 0) return nullptr;
    return place;
}

struct Listing {
    DosDirEntry* entries;
    int max;
    int found;
};

void list_one(const char* name, HostKind kind, void* context) {
    Listing* l = (Listing*)context;
    char name437[DOS_NAME_SIZE];
    if (strlen(name) >= sizeof name437) return;
    if (utf8_to_cp437(name, name437, sizeof name437, 0) != 0) return;
    if (l->found < l->max) {
        DosDirEntry& e = l->entries[l->found];
        memcpy(e.name, name437, sizeof name437);
        e.is_dir = kind == HOST_DIR ? 1 : 0;
        e.is_link = kind == HOST_LINK ? 1 : 0;
        e.is_file = kind == HOST_FILE ? 1 : 0;
    }
    l->found++;
}

}  // namespace

int dos_dir_exists(const char* path) {
    DosPlace* place = open_place(path);
    host_close_place(place);
    return place ? 1 : 0;
}

int dos_list_dir(const char* path, DosDirEntry* entries, int max) {
    if (should_fail(DOS_FAIL_LIST_DIR)) return failing(-1);
    DosPlace* place = open_place(path);
    if (!place) return failing(-1);
    Listing l{entries, max, 0};
    int listed = host_list(place, list_one, &l);
    int error = errno;
    host_close_place(place);
    errno = error;
    return listed == 0 ? l.found : failing(-1);
}

int dos_make_dirs(const char* path) {
    return make_dirs(path, 0700);
}

int make_dirs(const char* path, unsigned mode) {
    // The longest part of the path that is there, then each directory
    // below it, from the top down.
    std::string whole = path;
    std::vector<size_t> ends;
    for (size_t i = 1; i < whole.size(); i++)
        if ((whole[i] == '\\' || whole[i] == '/') && whole[i - 1] != '\\' && whole[i - 1] != '/') ends.push_back(i);
    ends.push_back(whole.size());
    size_t first_missing = ends.size();
    for (size_t k = ends.size(); k-- > 0;) {
        Opened at(whole.substr(0, ends[k]).c_str());
        HostKind kind = at.ok() ? at.kind() : HOST_MISSING;
        if (kind == HOST_DIR) break;
        if (at.ok() && kind != HOST_MISSING) {
            errno = ENOTDIR;
            return failing(1);
        }
        first_missing = k;
    }
    for (size_t k = first_missing; k < ends.size(); k++) {
        Opened at(whole.substr(0, ends[k]).c_str());
        if (!at.ok()) return failing(1);
        if (should_fail(DOS_FAIL_MAKE_DIR)) return failing(1);
        if (host_make_dir_at(at.place, at.name, mode) != 0 && errno != EEXIST) return failing(1);
        note_event(DOS_EVENT_MAKE_DIR, host_path_in(at.place, at.name));
        sync_place(at.place);
        if (at.kind() != HOST_DIR) {
            errno = ENOTDIR;
            return failing(1);
        }
    }
    return 0;
}

// --- the player's own place -------------------------------------------------

int dos_check_private_dir(const char* path, int root_may_own) {
    Opened at(path);
    if (!at.ok()) return errno == ENOENT || errno == ENOTDIR ? DOS_PRIVATE_MISSING : DOS_PRIVATE_UNKNOWN;
    HostInfo info;
    if (host_info_at(at.place, at.name, &info) != 0) return DOS_PRIVATE_UNKNOWN;
    switch (info.kind) {
        case HOST_MISSING: return DOS_PRIVATE_MISSING;
        case HOST_LINK: return DOS_PRIVATE_LINK;
        case HOST_DIR: break;
        default: return DOS_PRIVATE_UNKNOWN;
    }
    if (!host_owned_by_user(&info) && !(root_may_own && info.uid == 0)) return DOS_PRIVATE_FOREIGN;
    if (info.mode & 0022) return DOS_PRIVATE_OPEN;
    return DOS_PRIVATE_OK;
}

int dos_check_own_file(const char* path) {
    Opened at(path);
    if (!at.ok()) return errno == ENOENT || errno == ENOTDIR ? DOS_OURS_MISSING : DOS_OURS_UNKNOWN;
    HostInfo info;
    if (host_info_at(at.place, at.name, &info) != 0) return DOS_OURS_UNKNOWN;
    if (info.kind == HOST_MISSING) return DOS_OURS_MISSING;
    if (info.kind != HOST_FILE) return DOS_OURS_NOT_A_FILE;
    if (info.links != 1) return DOS_OURS_LINKED;
    if (!host_owned_by_user(&info)) return DOS_OURS_FOREIGN;
    if (info.mode & 0022) return DOS_OURS_OPEN;
    return DOS_OURS_OK;
}

int dos_temp_is_ours(const char* temp, const char* path) {
    Opened at(temp);
    HostInfo info;
    if (!at.ok() || host_info_at(at.place, at.name, &info) != 0) return 0;
    if (info.kind != HOST_FILE || info.links != 1) return 0;
    if (host_owned_by_user(&info)) return 1;
    if (!host_running_as_root()) return 0;
    Opened file(path);
    HostInfo owner;
    if (file.ok() && host_info_at(file.place, file.name, &owner) == 0 && owner.kind == HOST_FILE)
        return owner.uid == info.uid ? 1 : 0;
    return host_info_at(at.place, ".", &owner) == 0 && owner.uid == info.uid ? 1 : 0;
}

int dos_may_rewrite_in_place(const char* path) {
    Opened at(path);
    HostInfo info;
    if (!at.ok() || host_info_at(at.place, at.name, &info) != 0) return 1;
    if (info.kind != HOST_FILE || info.links <= 1) return 1;
    if (!host_running_as_root()) return host_owned_by_user(&info);
    HostInfo dir;
    return host_info_at(at.place, ".", &dir) == 0 && dir.uid == info.uid ? 1 : 0;
}

int dos_make_private_dir(const char* path) {
    return make_dirs(path, 0700);
}
