// The file primitives of host_files.h in the browser, and the few calls of
// files.h that are this system's own (locks, places). Every file of the
// game goes through the page's file layer (KorFS, web/korfs.js) by the
// kor_fs_* calls of library.js, each of which waits for the page. Paths
// there are virtual: /game the game directory, /state the program's own
// place, /tmp the temporary one. Names are stored as UTF-8 and matched
// without regard to case here, one component at a time, as on Linux. There
// are no links, owners or permission bits: every file is the user's, 0644,
// with one name; whether a directory takes changes the page tells.
#include "platform/file_layer.h"
#include "platform/file_seams.h"
#include "platform/host_files.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
int kor_fs_info(const char* dir, const char* name, void* out);
int kor_fs_list(const char* dir, char** out);
int kor_fs_open(const char* dir, const char* name, int how);
double kor_fs_size(int h);
int kor_fs_read(int h, void* buffer, int count, double at);
int kor_fs_write(int h, const void* bytes, int count, double at);
int kor_fs_sync(int h);
int kor_fs_truncate(int h, double length);
int kor_fs_close(int h);
int kor_fs_rename(const char* from_dir, const char* from, const char* to_dir, const char* to, int replace);
int kor_fs_remove(const char* dir, const char* name);
int kor_fs_remove_dir(const char* dir, const char* name);
int kor_fs_make_dir(const char* dir, const char* name);
int kor_fs_lock(const char* key, int wait_ms);
int kor_fs_place_name(const char* path, char* out, int size);
int kor_fs_unlock(int id);
}

struct DosPlace {
    std::string path;  // the virtual directory ("/game/GAME_1")
    std::string host;  // as the path was given: relative to the current directory when it was
};

namespace {

// Who owns every file here: a user, never root.
const unsigned WEB_USER = 1000;
const char* const GAME_DIR = "/game";

std::string current_dir = GAME_DIR;

// errno of a KorFS.E code.
int errno_of(int code) {
    switch (code) {
        case 1: return ENOENT;
        case 2: return EEXIST;
        case 3: return ENOTDIR;
        case 4: return EISDIR;
        case 5: return ENOTEMPTY;
        case 6: return EACCES;
        case 7: return ENOSPC;
        case 9: return ENOSYS;
        case 10: return EBUSY;
        case 11: return EINVAL;
        default: return EIO;
    }
}

// A kor_fs_* result: itself when it is no failure, else -1 with errno set.
int checked(int result) {
    if (result >= 0) return result;
    errno = errno_of(-result);
    return -1;
}

struct WebInfo {
    int32_t kind;  // 0 missing, 1 file, 2 directory
    int32_t writable;
    double size;
};

int web_info(const std::string& dir, const std::string& name, WebInfo* info) {
    memset(info, 0, sizeof *info);
    return checked(kor_fs_info(dir.c_str(), name.c_str(), info));
}

// The entries of a directory: name, kind.
int web_list(const std::string& dir, std::vector<std::pair<std::string, int>>* out) {
    char* block = nullptr;
    int length = checked(kor_fs_list(dir.c_str(), &block));
    if (length < 0) return -1;
    for (int at = 0; at < length;) {
        int kind = (uint8_t)block[at++];
        std::string name = block + at;
        at += (int)name.size() + 1;
        out->emplace_back(name, kind);
    }
    free(block);
    return 0;
}

// The stored name in dir of the code page 437 component: the exact UTF-8
// form when it exists, else the first entry that matches without regard to
// case, else the UTF-8 form.
std::string stored_name(const std::string& dir, const std::string& comp) {
    char utf8[1024];
    cp437_to_utf8(comp.c_str(), utf8, sizeof utf8);
    WebInfo info;
    if (web_info(dir, utf8, &info) == 0 && info.kind != 0) return utf8;
    std::vector<std::pair<std::string, int>> entries;
    if (web_list(dir, &entries) != 0) return utf8;
    for (const auto& e : entries) {
        char name437[1024];
        if (utf8_to_cp437(e.first.c_str(), name437, sizeof name437, 0) != 0) continue;
        if (same_name_folded(name437, comp.c_str())) return e.first;
    }
    return utf8;
}

std::string parent_of(const std::string& dir) {
    size_t slash = dir.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : dir.substr(0, slash);
}

bool rooted(const char* path) {
    return path[0] == '/' || path[0] == '\\';
}

// The virtual path of a DOS path as the walk would find it, also where some
// of it is missing, and the same as the program shows it (relative where
// the path is).
void resolve(const char* path, std::string* virtual_path, std::string* host) {
    bool from_root = rooted(path);
    std::string at = from_root ? "/" : current_dir;
    std::string shown = from_root ? "/" : ".";
    bool there = true;
    for (const std::string& comp : path_components(path)) {
        if (comp == "..") {
            at = parent_of(at);
            shown = path_joined(shown, comp);
            continue;
        }
        char utf8[1024];
        cp437_to_utf8(comp.c_str(), utf8, sizeof utf8);
        std::string name = there ? stored_name(at, comp) : std::string(utf8);
        WebInfo info;
        there = there && web_info(at, name, &info) == 0 && info.kind == 2;
        at = path_joined(at, name);
        shown = path_joined(shown, name);
    }
    *virtual_path = at;
    *host = shown;
}

HostKind kind_of(int kind) {
    return kind == 1 ? HOST_FILE : kind == 2 ? HOST_DIR : HOST_MISSING;
}

void fill_info(HostKind kind, uint64_t size, HostInfo* info) {
    info->kind = kind;
    info->size = size;
    info->mode = kind == HOST_DIR ? 0755 : 0644;
    info->uid = info->gid = WEB_USER;
    info->links = 1;
    info->device = 1;
}

// --- C streams over a handle ----------------------------------------------

struct Stream {
    HostHandle h;
    uint64_t at;
};

std::vector<std::pair<FILE*, Stream*>> streams;

ssize_t stream_read(void* cookie, char* buffer, size_t count) {
    Stream* s = (Stream*)cookie;
    long n = host_read_at(s->h, buffer, count, s->at);
    if (n > 0) s->at += (uint64_t)n;
    return n;
}

ssize_t stream_write(void* cookie, const char* bytes, size_t count) {
    Stream* s = (Stream*)cookie;
    long n = host_write_at(s->h, bytes, count, s->at);
    if (n > 0) s->at += (uint64_t)n;
    return n;
}

int stream_seek(void* cookie, off_t* offset, int whence) {
    Stream* s = (Stream*)cookie;
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = (int64_t)s->at;
    } else if (whence == SEEK_END) {
        HostInfo info;
        if (host_handle_info(s->h, &info) != 0) return -1;
        base = (int64_t)info.size;
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    int64_t to = base + (int64_t)*offset;
    if (to < 0) {
        errno = EINVAL;
        return -1;
    }
    s->at = (uint64_t)to;
    *offset = (off_t)to;
    return 0;
}

int stream_close(void* cookie) {
    Stream* s = (Stream*)cookie;
    for (size_t i = 0; i < streams.size(); i++) {
        if (streams[i].second == s) {
            streams.erase(streams.begin() + (long)i);
            break;
        }
    }
    int closed = host_close(s->h);
    delete s;
    return closed;
}

}  // namespace

// --- the primitives -------------------------------------------------------

int host_open_parent(const char* path, DosPlace** place, std::string* name, bool whole) {
    *place = nullptr;
    bool from_root = rooted(path);
    std::vector<std::string> parts = path_components(path);
    // A last ".." is the directory above, itself.
    if (!parts.empty() && parts.back() == "..") whole = true;
    std::string at = from_root ? "/" : current_dir;
    std::string shown = from_root ? "/" : ".";
    size_t dirs = parts.empty() ? 0 : whole ? parts.size() : parts.size() - 1;
    for (size_t i = 0; i < dirs; i++) {
        if (parts[i] == "..") {
            at = parent_of(at);
            shown = path_joined(shown, parts[i]);
            continue;
        }
        std::string real = stored_name(at, parts[i]);
        WebInfo info;
        if (web_info(at, real, &info) != 0) return -1;
        if (info.kind != 2) {
            errno = info.kind == 0 ? ENOENT : ENOTDIR;
            return -1;
        }
        at = path_joined(at, real);
        shown = path_joined(shown, real);
    }
    if (parts.empty() || whole) *name = ".";
    else *name = stored_name(at, parts.back());
    *place = new DosPlace{at, shown};
    return 0;
}

void host_close_place(DosPlace* place) {
    delete place;
}

std::string host_path_in(const DosPlace* place, const std::string& name) {
    return name == "." ? place->host : path_joined(place->host, name);
}

int host_info_at(DosPlace* place, const std::string& name, HostInfo* info) {
    memset(info, 0, sizeof *info);
    WebInfo got;
    if (web_info(place->path, name, &got) != 0) {
        info->kind = HOST_MISSING;
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    }
    if (got.kind == 0) {
        info->kind = HOST_MISSING;
        return 0;
    }
    fill_info(kind_of(got.kind), (uint64_t)got.size, info);
    return 0;
}

HostHandle host_open_at(DosPlace* place, const std::string& name, HostOpen how, unsigned) {
    if (name == "." || name == "..") {
        errno = EISDIR;
        return HOST_NONE;
    }
    int h = checked(kor_fs_open(place->path.c_str(), name.c_str(), (int)how));
    return h < 0 ? HOST_NONE : (HostHandle)h;
}

int host_handle_info(HostHandle h, HostInfo* info) {
    memset(info, 0, sizeof *info);
    double size = kor_fs_size((int)h);
    if (size < 0) {
        checked((int)size);
        return -1;
    }
    fill_info(HOST_FILE, (uint64_t)size, info);
    return 0;
}

long host_read_at(HostHandle h, void* buffer, size_t count, uint64_t at) {
    if (count > (1u << 30)) count = 1u << 30;
    return checked(kor_fs_read((int)h, buffer, (int)count, (double)at));
}

long host_write_at(HostHandle h, const void* bytes, size_t count, uint64_t at) {
    if (count > (1u << 30)) count = 1u << 30;
    return checked(kor_fs_write((int)h, bytes, (int)count, (double)at));
}

int host_sync(HostHandle h) {
    return checked(kor_fs_sync((int)h));
}

int host_truncate(HostHandle h, uint64_t length) {
    return checked(kor_fs_truncate((int)h, (double)length));
}

int host_close(HostHandle h) {
    return checked(kor_fs_close((int)h));
}

int host_give_owner(HostHandle, unsigned, unsigned) {
    return 0;
}

void host_give_mode(HostHandle, unsigned) {}

void host_adopt(DosPlace*, HostHandle, const std::string&) {}

unsigned host_new_file_mode(void) {
    return 0644;
}

int host_may_write_at(DosPlace* place, const std::string& name) {
    WebInfo info;
    return web_info(place->path, name, &info) == 0 && info.kind != 0 && info.writable ? 1 : 0;
}

int host_rename_at(DosPlace* from_place, const std::string& from, DosPlace* to_place, const std::string& to,
                   HostRename how) {
    // The file layer looks before it renames when nothing is to be replaced.
    return checked(kor_fs_rename(from_place->path.c_str(), from.c_str(), to_place->path.c_str(), to.c_str(),
                                 how == HOST_RENAME_REPLACE ? 1 : 0)) < 0
               ? -1
               : 0;
}

int host_exchange_at(DosPlace*, const std::string&, const std::string&) {
    errno = ENOSYS;
    return -1;
}

int host_remove_at(DosPlace* place, const std::string& name) {
    return checked(kor_fs_remove(place->path.c_str(), name.c_str())) < 0 ? -1 : 0;
}

int host_remove_dir_at(DosPlace* place, const std::string& name) {
    return checked(kor_fs_remove_dir(place->path.c_str(), name.c_str())) < 0 ? -1 : 0;
}

int host_make_dir_at(DosPlace* place, const std::string& name, unsigned) {
    return checked(kor_fs_make_dir(place->path.c_str(), name.c_str())) < 0 ? -1 : 0;
}

int host_sync_place(DosPlace*) {
    // A name made, renamed or removed is in place when the call returns.
    return 1;
}

int host_list(DosPlace* place, void (*each)(const char* name, HostKind kind, void* context), void* context) {
    std::vector<std::pair<std::string, int>> entries;
    if (web_list(place->path, &entries) != 0) return -1;
    for (const auto& e : entries) each(e.first.c_str(), kind_of(e.second), context);
    return 0;
}

int host_owned_by_user(const HostInfo* info) {
    return info->uid == WEB_USER ? 1 : 0;
}

int host_running_as_root(void) {
    return 0;
}

std::string host_stored_name(DosPlace* place, const char* name) {
    return stored_name(place->path, name);
}

int host_open_temp_place(DosPlace** place) {
    *place = new DosPlace{"/tmp", "/tmp"};
    return 0;
}

FILE* host_stream(HostHandle h, const char* mode) {
    Stream* s = new Stream{h, 0};
    cookie_io_functions_t calls = {stream_read, stream_write, stream_seek, stream_close};
    FILE* f = fopencookie(s, mode, calls);
    if (!f) {
        delete s;
        host_close(h);
        return nullptr;
    }
    streams.emplace_back(f, s);
    return f;
}

HostHandle host_handle_of(FILE* f) {
    for (const auto& s : streams)
        if (s.first == f) return s.second->h;
    return HOST_NONE;
}

// --- this system's own calls ---------------------------------------------

int dos_chdir(const char* path) {
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name, true) != 0) return 1;
    current_dir = place->path;
    host_close_place(place);
    return 0;
}

void dos_host_path(const char* path, char* out, size_t size) {
    std::string virtual_path, host;
    resolve(path, &virtual_path, &host);
    if (host.rfind("./", 0) == 0) host = host.substr(2);
    snprintf(out, size, "%s", host.c_str());
}

int dos_file_could_be_created(const char* path) {
    if (should_fail(DOS_FAIL_CREATE)) return 0;
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name) != 0) return 0;
    WebInfo there, dir;
    bool taken_by_dir = web_info(place->path, name, &there) == 0 && there.kind == 2;
    int may = !taken_by_dir && web_info(place->path, ".", &dir) == 0 && dir.writable ? 1 : 0;
    host_close_place(place);
    return may;
}

int dos_dir_writable(const char* path) {
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name) != 0) return 0;
    WebInfo info;
    int may = web_info(place->path, name, &info) == 0 && info.kind == 2 && info.writable ? 1 : 0;
    host_close_place(place);
    return may;
}

// The current directory with the name of the directory mounted there in
// place of its mount ("/picked-UFO/GAME_1" for /game/GAME_1): each game
// directory a player picks has a name of its own, as its path natively.
int dos_current_dir(char* out, size_t size) {
    std::string here = current_dir;
    size_t end = here.find('/', 1);
    std::string mount = here.substr(0, end);
    char name[512];
    if (mount.size() > 1 && kor_fs_place_name(mount.c_str(), name, sizeof name) > 0) {
        std::string folded = name;
        for (char& c : folded)
            if (c == '/' || c == '\\') c = '-';
        here = "/" + folded + (end == std::string::npos ? std::string() : here.substr(end));
        // A folder's name with letters code page 437 lacks is still a name.
        utf8_to_cp437(here.c_str(), out, size, '_');
        return strlen(out) + 1 < size ? 0 : 1;
    }
    return utf8_to_cp437(here.c_str(), out, size, 0) == 0 ? 0 : 1;
}

int dos_state_place(char* out, size_t size) {
    return snprintf(out, size, "/state") < (int)size ? 0 : 1;
}

int dos_renames_folders(void) {
    return 0;
}

// --- locks ----------------------------------------------------------------

// A lock of the page's file layer (navigator.locks, which every tab of the
// site shares), named by the directory or file it is on.
struct DosLock {
    int id;
};

int dos_lock(const char* path, int wait_ms, DosLock** lock) {
    *lock = nullptr;
    if (should_fail(DOS_FAIL_LOCK)) return failing(2);
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name) != 0) return failing(2);
    WebInfo info;
    if (web_info(place->path, name, &info) != 0) {
        host_close_place(place);
        return failing(2);
    }
    // A file of ours is made when missing (where it can be).
    if (info.kind == 0) {
        int h = kor_fs_open(place->path.c_str(), name.c_str(), HOST_OPEN_CREATE_NEW);
        if (h > 0) kor_fs_close(h);
    }
    std::string key = name == "." ? place->path : path_joined(place->path, name);
    host_close_place(place);
    int id = kor_fs_lock(key.c_str(), wait_ms < 0 ? 0 : wait_ms);
    if (id < 0) {
        checked(id);
        return failing(2);
    }
    if (id == 0) return 1;  // another holder keeps it: no failure of the disk
    *lock = new DosLock{id};
    return 0;
}

void dos_unlock(DosLock* lock) {
    if (!lock) return;
    kor_fs_unlock(lock->id);
    delete lock;
}
