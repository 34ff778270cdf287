// The file primitives of host_files.h on Linux, and the few calls of
// files.h that are this system's own (locks, places). Names on disk are
// UTF-8 and their case matters: every path component is looked up in its
// directory without regard to case. Every directory of a path is opened
// relative to the one before it (openat2 with RESOLVE_NO_SYMLINKS and
// RESOLVE_BENEATH where the kernel has it, else openat with O_NOFOLLOW), so
// that no link is followed but the ones files.h allows.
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

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct DosPlace {
    int fd;
    std::string host;  // its host path, for messages
};

namespace {

// 1 the kernel has openat2, 0 it has not, -1 not known yet.
int have_openat2 = -1;

// Opens one name of the directory dirfd, never through a link.
int open_beneath(int dirfd, const char* name, int flags, unsigned mode) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (have_openat2 != 0) {
        struct open_how how = {};
        how.flags = (uint64_t)flags;
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
        long fd = syscall(SYS_openat2, dirfd, name, &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) {
            have_openat2 = 1;
            return (int)fd;
        }
        // No openat2 (an older kernel, or a sandbox that forbids it).
        if (have_openat2 == 1 && errno != ENOSYS) return -1;
        have_openat2 = 0;
    }
    return openat(dirfd, name, flags, mode);
}

// The stored name in dirfd of the code page 437 component: the exact UTF-8
// form when it exists, else the first entry that matches without regard to
// case, else the UTF-8 form.
std::string stored_name(int dirfd, const std::string& comp) {
    char utf8[1024];
    cp437_to_utf8(comp.c_str(), utf8, sizeof utf8);
    struct stat st;
    if (fstatat(dirfd, utf8, &st, AT_SYMLINK_NOFOLLOW) == 0) return utf8;
    std::string chosen = utf8;
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        return chosen;
    }
    while (struct dirent* e = readdir(d)) {
        char name437[1024];
        if (utf8_to_cp437(e->d_name, name437, sizeof name437, 0) != 0) continue;
        if (same_name_folded(name437, comp.c_str())) {
            chosen = e->d_name;
            break;
        }
    }
    closedir(d);
    return chosen;
}

bool is_korbak(const std::string& comp) {
    return same_name_folded(comp.c_str(), "KORBAK");
}

// Opens the directory `name` of dirfd. A link is followed only when it is
// allowed (see files.h) and owned by the running user or root, and then
// only to a real directory.
int open_directory(int dirfd, const std::string& name, bool link_allowed) {
    int fd = open_beneath(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0 || !link_allowed || (errno != ELOOP && errno != ENOTDIR && errno != EXDEV)) return fd;
    int error = errno;
    struct stat st;
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode) ||
        (st.st_uid != geteuid() && st.st_uid != 0)) {
        errno = error;
        return -1;
    }
    fd = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// The host path of a DOS path as the walk would find it, also where some of
// it is missing (for messages, and for a directory to go into).
std::string resolve(const char* path) {
    bool rooted = path[0] == '/' || path[0] == '\\';
    std::string host = rooted ? "/" : ".";
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& comp : path_components(path)) {
        std::string name = comp == ".." || fd < 0 ? comp : stored_name(fd, comp);
        host = path_joined(host, name);
        int next = fd >= 0 ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (fd >= 0) close(fd);
        fd = next;
    }
    if (fd >= 0) close(fd);
    return host;
}

HostKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return HOST_FILE;
    if (S_ISDIR(mode)) return HOST_DIR;
    if (S_ISLNK(mode)) return HOST_LINK;
    return HOST_OTHER;
}

void fill_info(const struct stat& st, HostInfo* info) {
    info->kind = kind_of(st.st_mode);
    info->size = (uint64_t)st.st_size;
    info->mode = st.st_mode & 07777;
    info->uid = st.st_uid;
    info->gid = st.st_gid;
    info->links = (unsigned)st.st_nlink;
    info->device = (uint64_t)st.st_dev;
}

}  // namespace

// --- the primitives -------------------------------------------------------

int host_open_parent(const char* path, DosPlace** place, std::string* name, bool whole) {
    *place = nullptr;
    bool rooted = path[0] == '/' || path[0] == '\\';
    std::vector<std::string> parts = path_components(path);
    std::string host = rooted ? "/" : ".";
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    size_t dirs = parts.empty() ? 0 : whole ? parts.size() : parts.size() - 1;
    for (size_t i = 0; i < dirs; i++) {
        std::string real = parts[i] == ".." ? parts[i] : stored_name(fd, parts[i]);
        bool allowed = rooted || (i == 0 && is_korbak(parts[i]));
        int next = real == ".." ? openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                : open_directory(fd, real, allowed);
        int error = errno;
        close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
        host = path_joined(host, real);
    }
    if (parts.empty() || whole) *name = ".";
    else *name = parts.back() == ".." ? parts.back() : stored_name(fd, parts.back());
    *place = new DosPlace{fd, host};
    return 0;
}

void host_close_place(DosPlace* place) {
    if (!place) return;
    close(place->fd);
    delete place;
}

std::string host_path_in(const DosPlace* place, const std::string& name) {
    return name == "." ? place->host : path_joined(place->host, name);
}

int host_info_at(DosPlace* place, const std::string& name, HostInfo* info) {
    struct stat st;
    int got = name == "." ? fstat(place->fd, &st) : fstatat(place->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (got != 0) {
        memset(info, 0, sizeof *info);
        info->kind = HOST_MISSING;
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    }
    fill_info(st, info);
    return 0;
}

HostHandle host_open_at(DosPlace* place, const std::string& name, HostOpen how, unsigned mode) {
    int flags = O_NONBLOCK;
    switch (how) {
        case HOST_OPEN_READ: flags |= O_RDONLY; break;
        case HOST_OPEN_UPDATE: flags |= O_RDWR; break;
        case HOST_OPEN_CREATE_NEW: flags |= O_RDWR | O_CREAT | O_EXCL; break;
        case HOST_OPEN_TRUNCATE: flags |= O_WRONLY | O_CREAT; break;
    }
    if (name == "." || name == "..") {
        errno = EISDIR;
        return HOST_NONE;
    }
    int fd = open_beneath(place->fd, name.c_str(), flags, mode & 07777);
    if (fd < 0) {
        if (errno == EXDEV) errno = ELOOP;  // RESOLVE_BENEATH's answer to a link
        return HOST_NONE;
    }
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        int error = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        close(fd);
        errno = error;
        return HOST_NONE;
    }
    // Opened without waiting; from now on reads and writes wait as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (how == HOST_OPEN_TRUNCATE && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return HOST_NONE;
    }
    return fd;
}

int host_handle_info(HostHandle h, HostInfo* info) {
    struct stat st;
    if (fstat((int)h, &st) != 0) return -1;
    fill_info(st, info);
    return 0;
}

long host_read_at(HostHandle h, void* buffer, size_t count, uint64_t at) {
    for (;;) {
        ssize_t n = pread((int)h, buffer, count, (off_t)at);
        if (n < 0 && errno == EINTR) continue;
        return (long)n;
    }
}

long host_write_at(HostHandle h, const void* bytes, size_t count, uint64_t at) {
    for (;;) {
        ssize_t n = pwrite((int)h, bytes, count, (off_t)at);
        if (n < 0 && errno == EINTR) continue;
        return (long)n;
    }
}

int host_sync(HostHandle h) {
    return fsync((int)h) == 0 ? 0 : -1;
}

int host_truncate(HostHandle h, uint64_t length) {
    return ftruncate((int)h, (off_t)length) == 0 ? 0 : -1;
}

int host_close(HostHandle h) {
    return close((int)h) == 0 ? 0 : -1;
}

int host_give_owner(HostHandle h, unsigned uid, unsigned gid) {
    struct stat st;
    if (fstat((int)h, &st) != 0) return -1;
    if (st.st_uid == uid && st.st_gid == gid) return 0;
    return fchown((int)h, uid, gid) == 0 ? 0 : -1;
}

void host_give_mode(HostHandle h, unsigned mode) {
    // A file system without permissions (a FAT disk) is no reason to fail.
    int changed = fchmod((int)h, mode & 07777);
    (void)changed;
}

void host_adopt(DosPlace* place, HostHandle h, const std::string& name) {
    if (geteuid() != 0) return;
    struct stat dir;
    if (fstat(place->fd, &dir) != 0) return;
    struct stat made;
    if ((h != HOST_NONE ? fstat((int)h, &made) : fstatat(place->fd, name.c_str(), &made, AT_SYMLINK_NOFOLLOW)) != 0)
        return;
    if (made.st_uid == dir.st_uid && made.st_gid == dir.st_gid) return;
    if (h == HOST_NONE && !S_ISDIR(made.st_mode)) return;
    // A file system without owners (a FAT disk) is no reason to fail.
    int changed = h != HOST_NONE ? fchown((int)h, dir.st_uid, dir.st_gid)
                                 : fchownat(place->fd, name.c_str(), dir.st_uid, dir.st_gid, AT_SYMLINK_NOFOLLOW);
    (void)changed;
}

unsigned host_new_file_mode(void) {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int host_may_write_at(DosPlace* place, const std::string& name) {
    return faccessat(place->fd, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
}

int host_rename_at(DosPlace* from_place, const std::string& from, DosPlace* to_place, const std::string& to,
                   HostRename how) {
    if (how == HOST_RENAME_REPLACE) return renameat(from_place->fd, from.c_str(), to_place->fd, to.c_str()) == 0 ? 0 : -1;
    if (how == HOST_RENAME_KEEP_LOOKING) errno = EINVAL;
    else if (renameat2(from_place->fd, from.c_str(), to_place->fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // A file system without the no-replace rename: look first.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st;
    if (fstatat(to_place->fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) return -1;
    return renameat(from_place->fd, from.c_str(), to_place->fd, to.c_str()) == 0 ? 0 : -1;
}

int host_exchange_at(DosPlace* place, const std::string& a, const std::string& b) {
    return renameat2(place->fd, a.c_str(), place->fd, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : -1;
}

int host_remove_at(DosPlace* place, const std::string& name) {
    return unlinkat(place->fd, name.c_str(), 0) == 0 ? 0 : -1;
}

int host_remove_dir_at(DosPlace* place, const std::string& name) {
    return unlinkat(place->fd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : -1;
}

int host_make_dir_at(DosPlace* place, const std::string& name, unsigned mode) {
    return mkdirat(place->fd, name.c_str(), mode) == 0 ? 0 : -1;
}

int host_sync_place(DosPlace* place) {
    if (fsync(place->fd) == 0) return 0;
    return errno == EINVAL ? 1 : -1;  // some file systems cannot sync a directory
}

int host_list(DosPlace* place, void (*each)(const char* name, HostKind kind, void* context), void* context) {
    int fd = openat(place->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        return -1;
    }
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        HostKind kind = fstatat(place->fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? kind_of(st.st_mode)
                                                                                  : HOST_MISSING;
        each(e->d_name, kind, context);
    }
    closedir(d);
    return 0;
}

int host_owned_by_user(const HostInfo* info) {
    return info->uid == geteuid() ? 1 : 0;
}

int host_running_as_root(void) {
    return geteuid() == 0 ? 1 : 0;
}

std::string host_stored_name(DosPlace* place, const char* name) {
    return stored_name(place->fd, name);
}

int host_open_temp_place(DosPlace** place) {
    *place = nullptr;
    const char* tmp = getenv("TMPDIR");
    std::string dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    *place = new DosPlace{fd, dir};
    return 0;
}

FILE* host_stream(HostHandle h, const char* mode) {
    FILE* f = fdopen((int)h, mode);
    if (!f) close((int)h);
    return f;
}

HostHandle host_handle_of(FILE* f) {
    return fileno(f);
}

// --- this system's own calls ---------------------------------------------

int dos_renames_folders(void) {
    return folder_renames_off() ? 0 : 1;
}

int dos_chdir(const char* path) {
    std::string host = resolve(path);
    return chdir(host.c_str()) == 0 ? 0 : 1;
}

void dos_host_path(const char* path, char* out, size_t size) {
    std::string host = resolve(path);
    if (host.rfind("./", 0) == 0) host = host.substr(2);
    snprintf(out, size, "%s", host.c_str());
}

int dos_file_could_be_created(const char* path) {
    if (should_fail(DOS_FAIL_CREATE)) return 0;
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name) != 0) return 0;
    HostInfo info;
    bool taken_by_dir = host_info_at(place, name, &info) == 0 && info.kind == HOST_DIR;
    int may = !taken_by_dir && faccessat(place->fd, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 1 : 0;
    host_close_place(place);
    return may;
}

int dos_dir_writable(const char* path) {
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name) != 0) return 0;
    int fd = name == "." ? dup(place->fd) : open_directory(place->fd, name, false);
    host_close_place(place);
    if (fd < 0) return 0;
    int may = faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 1 : 0;
    close(fd);
    return may;
}

int dos_current_dir(char* out, size_t size) {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return failing(1);
    return utf8_to_cp437(here, out, size, 0) == 0 ? 0 : 1;
}

int dos_state_place(char* out, size_t size) {
    std::string place;
    const char* state = getenv("XDG_STATE_HOME");
    const char* home = getenv("HOME");
    if (state && state[0] == '/') place = std::string(state) + "/korvaden";
    else if (home && home[0] == '/') place = std::string(home) + "/.local/state/korvaden";
    else return 1;
    // A backslash is a character of a name here, but a separator in a path
    // of ours: such a place could not be reached as it is named.
    if (place.find('\\') != std::string::npos) return 1;
    return utf8_to_cp437(place.c_str(), out, size, 0) == 0 && strlen(out) + 1 < size ? 0 : 1;
}

// --- locks ----------------------------------------------------------------

struct DosLock {
    int fd;
};

int dos_lock(const char* path, int wait_ms, DosLock** lock) {
    *lock = nullptr;
    if (should_fail(DOS_FAIL_LOCK)) return failing(2);
    DosPlace* place;
    std::string name;
    if (host_open_parent(path, &place, &name) != 0) return failing(2);
    // A directory is locked itself: nothing is made in it, and every user
    // of a shared game directory, who may read it but not write it, takes
    // the same lock. A file of ours is made when missing, never through a
    // link.
    int fd = name == "." ? dup(place->fd) : open_directory(place->fd, name, false);
    if (fd < 0) fd = open_beneath(place->fd, name.c_str(), O_RDWR | O_CREAT | O_NONBLOCK, 0666);
    if (fd < 0) fd = open_beneath(place->fd, name.c_str(), O_RDONLY | O_NONBLOCK, 0);
    host_close_place(place);
    if (fd < 0) return failing(2);
    struct stat st;
    if (fstat(fd, &st) != 0 || (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))) {
        close(fd);
        errno = ENXIO;
        return failing(2);
    }
    for (int waited = 0;; waited += 20) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait_ms) {
            // Another holder is no failure of the disk: no cause is kept.
            bool held = errno == EWOULDBLOCK || errno == EINTR;
            if (!held) failing(0);
            close(fd);
            return held ? 1 : 2;
        }
        usleep(20000);
    }
    *lock = new DosLock{fd};
    return 0;
}

void dos_unlock(DosLock* lock) {
    if (!lock) return;
    flock(lock->fd, LOCK_UN);
    close(lock->fd);
    delete lock;
}
