// Files with DOS-style relative paths on a host file system whose names are
// UTF-8 and whose case matters: every path component is looked up in its
// directory without regard to case.
#include "platform/file_seams.h"
#include "platform/platform.h"
#include "platform/testing.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_name_folded(const char* a, const char* b) {
    for (;; a++, b++) {
        if (cp437_upper((uint8_t)*a) != cp437_upper((uint8_t)*b)) return false;
        if (*a == 0) return true;
    }
}

// Appends to `host` the real name in directory `dir` of the code page 437
// component `comp`, or its plain UTF-8 form when no entry matches.
void append_component(std::string& host, const std::string& dir, const std::string& comp) {
    char utf8[1024];
    cp437_to_utf8(comp.c_str(), utf8, sizeof utf8);
    std::string chosen = utf8;
    struct stat st;
    std::string exact = dir.empty() ? chosen : dir == "/" ? "/" + chosen : dir + "/" + chosen;
    if (lstat(exact.c_str(), &st) != 0) {
        DIR* d = opendir(dir.empty() ? "." : dir.c_str());
        if (d) {
            while (struct dirent* e = readdir(d)) {
                char name437[1024];
                if (utf8_to_cp437(e->d_name, name437, sizeof name437, 0) != 0) continue;
                if (same_name_folded(name437, comp.c_str())) {
                    chosen = e->d_name;
                    break;
                }
            }
            closedir(d);
        }
    }
    if (!host.empty() && host != "/") host += "/";
    host += chosen;
}

std::string resolve(const char* path) {
    std::string host;
    std::string comp;
    // A path from the root (a host path given by a tool or a test) stays one.
    bool rooted = path[0] == '/' || path[0] == '\\';
    if (rooted) host = "/";
    for (const char* p = path + (rooted ? 1 : 0);; p++) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (comp == "..") {
                if (!host.empty() && host != "/") host += "/";
                host += "..";
            } else if (!comp.empty() && comp != ".") {
                append_component(host, host, comp);
            }
            comp.clear();
            if (*p == 0) break;
        } else {
            comp += *p;
        }
    }
    return host.empty() ? std::string(".") : host;
}

std::string directory_of(const std::string& host) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// 0 when the directory holding `host` reached the disk.
int sync_parent_directory(const std::string& host) {
    if (should_fail(DOS_FAIL_DIR_SYNC)) return failing(1);
    std::string dir = directory_of(host);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failing(1);
    int failed = 0;
    if (fsync(fd) == 0) note_event(DOS_EVENT_DIR_SYNC, dir);
    else if (errno != EINVAL) failed = failing(1);  // some file systems cannot sync a directory
    if (close(fd) != 0) failed = 1;
    return failed;
}

// What root (a run under sudo) makes anew in a directory belongs to that
// directory's owner and group, as the game's own files there do: otherwise
// the owner's own runs could no longer write into it or replace it. Other
// users make their files as their own. fd is the new file's, or -1 for a
// new directory at host.
void give_to_directory_owner(int fd, const std::string& host) {
    if (geteuid() != 0) return;
    struct stat dir;
    if (stat(directory_of(host).c_str(), &dir) != 0) return;
    struct stat made;
    if ((fd >= 0 ? fstat(fd, &made) : lstat(host.c_str(), &made)) != 0) return;
    if (made.st_uid == dir.st_uid && made.st_gid == dir.st_gid) return;
    // A file system without owners (a FAT disk) is no reason to fail.
    int changed = fd >= 0 ? fchown(fd, dir.st_uid, dir.st_gid) : lchown(host.c_str(), dir.st_uid, dir.st_gid);
    (void)changed;
}

}  // namespace

DosFile* dos_open(const char* path, const char* mode) {
    bool writing = mode[0] == 'w';
    if (should_fail(writing ? DOS_FAIL_CREATE : DOS_FAIL_OPEN_READ)) return failing(nullptr);
    std::string host = resolve(path);
    struct stat st;
    if (!writing && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return failing(nullptr);
    }
    bool is_new = writing && lstat(host.c_str(), &st) != 0;
    FILE* f = fopen(host.c_str(), mode);
    if (!f) return failing(nullptr);
    if (is_new) give_to_directory_owner(fileno(f), host);
    DosFile* file = new DosFile{f, 0, host};
    return file;
}

long dos_length(DosFile* file) {
    if (!file) return -1;
    fflush(file->f);
    struct stat st;
    if (fstat(fileno(file->f), &st) != 0) return -1;
    return (long)st.st_size;
}

int dos_sync(DosFile* file) {
    if (!file) return 1;
    if (fflush(file->f) != 0) file->failed = failing(1);
    if (should_fail(DOS_FAIL_SYNC) || fsync(fileno(file->f)) != 0) file->failed = failing(1);
    else note_event(DOS_EVENT_FILE_SYNC, file->host);
    return file->failed ? 1 : 0;
}

int dos_rename(const char* from, const char* to) {
    if (should_fail(DOS_FAIL_RENAME)) return failing(1);
    std::string a = resolve(from);
    std::string b = resolve(to);
    if (rename(a.c_str(), b.c_str()) != 0) return failing(1);
    note_event(DOS_EVENT_RENAME, a, b);
    sync_parent_directory(b);
    return 0;
}

int dos_remove(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE)) return failing(1);
    std::string host = resolve(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return failing(1);
    if (!S_ISREG(st.st_mode)) return 2;
    return unlink(host.c_str()) == 0 ? 0 : failing(1);
}

int dos_sync_dir_of(const char* path) {
    return sync_parent_directory(resolve(path));
}

int dos_chdir(const char* path) {
    std::string host = resolve(path);
    return chdir(host.c_str()) == 0 ? 0 : 1;
}

int dos_peek_file(const char* path, size_t max_length, uint8_t** bytes, size_t* length) {
    *bytes = nullptr;
    *length = 0;
    std::string host = resolve(path);
    int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return DOS_PEEK_MISSING;
        return errno == ELOOP || errno == ENXIO ? DOS_PEEK_NOT_A_FILE : DOS_PEEK_UNREADABLE;
    }
    struct stat st;
    int result = DOS_PEEK_READ;
    if (fstat(fd, &st) != 0) result = DOS_PEEK_UNREADABLE;
    else if (!S_ISREG(st.st_mode)) result = DOS_PEEK_NOT_A_FILE;
    else if ((uint64_t)st.st_size > max_length) result = DOS_PEEK_TOO_LONG;
    std::vector<uint8_t> all;
    uint8_t block[4096];
    while (result == DOS_PEEK_READ) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = DOS_PEEK_UNREADABLE;
        if (n <= 0) break;
        all.insert(all.end(), block, block + n);
        if (all.size() > max_length) result = DOS_PEEK_TOO_LONG;
    }
    close(fd);
    if (result != DOS_PEEK_READ) return result;
    uint8_t* buffer = (uint8_t*)malloc(all.empty() ? 1 : all.size());
    if (!buffer) return DOS_PEEK_UNREADABLE;
    if (!all.empty()) memcpy(buffer, all.data(), all.size());
    *bytes = buffer;
    *length = all.size();
    return DOS_PEEK_READ;
}

long dos_file_length(const char* path) {
    std::string host = resolve(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    if (access(host.c_str(), R_OK) != 0) return -1;
    return (long)st.st_size;
}

int dos_file_exists(const char* path) {
    std::string host = resolve(path);
    struct stat st;
    return stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
}

int dos_file_read_only(const char* path) {
    std::string host = resolve(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? 1 : 0;
}

int dos_file_could_be_created(const char* path) {
    if (should_fail(DOS_FAIL_CREATE)) return 0;
    std::string host = resolve(path);
    struct stat st;
    if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return faccessat(AT_FDCWD, directory_of(host).c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 1 : 0;
}

int dos_real_name(const char* path, char* out, size_t size) {
    std::string host = resolve(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return 1;
    size_t slash = host.rfind('/');
    std::string last = slash == std::string::npos ? host : host.substr(slash + 1);
    utf8_to_cp437(last.c_str(), out, size, '?');
    return 0;
}

void dos_host_path(const char* path, char* out, size_t size) {
    std::string host = resolve(path);
    snprintf(out, size, "%s", host.c_str());
}

int dos_make_dir(const char* path) {
    if (should_fail(DOS_FAIL_MAKE_DIR)) return failing(1);
    std::string host = resolve(path);
    if (mkdir(host.c_str(), 0777) != 0) return failing(1);
    note_event(DOS_EVENT_MAKE_DIR, host);
    give_to_directory_owner(-1, host);
    sync_parent_directory(host);
    return 0;
}

int dos_remove_dir(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE_DIR)) return failing(1);
    std::string host = resolve(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return failing(1);
    if (!S_ISDIR(st.st_mode)) return 1;
    return rmdir(host.c_str()) == 0 ? 0 : failing(1);
}

int dos_rename_dir(const char* from, const char* to) {
    if (should_fail(DOS_FAIL_RENAME_DIR)) return failing(1);
    std::string a = resolve(from);
    std::string b = resolve(to);
    int renamed = -1;
    if (should_fail(DOS_FAIL_NO_REPLACE_RENAME)) errno = EINVAL;
    else renamed = renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        // A file system without the no-replace rename: look first. Nothing
        // else renames in the backup folders while the lock is held.
        if (errno != EINVAL && errno != ENOSYS) return failing(1);
        struct stat st;
        if (lstat(b.c_str(), &st) == 0) {
            errno = EEXIST;
            return failing(1);
        }
        if (errno != ENOENT) return failing(1);
        if (rename(a.c_str(), b.c_str()) != 0) return failing(1);
    }
    note_event(DOS_EVENT_RENAME, a, b);
    sync_parent_directory(b);
    return 0;
}

int dos_dir_exists(const char* path) {
    std::string host = resolve(path);
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int dos_list_dir(const char* path, DosDirEntry* entries, int max) {
    if (should_fail(DOS_FAIL_LIST_DIR)) return failing(-1);
    std::string host = resolve(path);
    DIR* d = opendir(host.c_str());
    if (!d) return failing(-1);
    int found = 0;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        char name437[DOS_NAME_SIZE];
        if (strlen(e->d_name) >= sizeof name437) continue;
        if (utf8_to_cp437(e->d_name, name437, sizeof name437, 0) != 0) continue;
        if (found < max) {
            DosDirEntry& entry = entries[found];
            memcpy(entry.name, name437, sizeof name437);
            struct stat st;
            std::string full = host + "/" + e->d_name;
            bool known = lstat(full.c_str(), &st) == 0;
            entry.is_dir = known && S_ISDIR(st.st_mode) ? 1 : 0;
            entry.is_link = known && S_ISLNK(st.st_mode) ? 1 : 0;
            entry.is_file = known && S_ISREG(st.st_mode) ? 1 : 0;
        }
        found++;
    }
    closedir(d);
    return found;
}

// --- replacing whole files -------------------------------------------------

namespace {

// Writes length bytes at offset `at`; 0 when all of them were written.
int write_all(int fd, const uint8_t* bytes, size_t length, off_t at) {
    size_t done = 0;
    while (done < length) {
        size_t want = length - done;
        if (should_fail(DOS_FAIL_WRITE)) return failing(1);
        if (should_fail(DOS_FAIL_SHORT_WRITE)) {
            // Part of the bytes go out, then the disk is full.
            int error = errno;
            if (want / 2 > 0 && pwrite(fd, bytes + done, want / 2, at + (off_t)done) < 0) return failing(1);
            errno = error;
            return failing(1);
        }
        ssize_t n = pwrite(fd, bytes + done, want, at + (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failing(1);
        if (n == 0) {
            errno = ENOSPC;
            return failing(1);
        }
        done += (size_t)n;
    }
    return 0;
}

// path names the file in the log of the test build.
int sync_file(int fd, const char* path) {
    if (should_fail(DOS_FAIL_SYNC)) return failing(1);
    if (fsync(fd) != 0) return failing(1);
    note_event(DOS_EVENT_FILE_SYNC, path);
    return 0;
}

int close_file(int fd) {
    int failed = close(fd) != 0 ? failing(1) : 0;
    if (should_fail(DOS_FAIL_CLOSE)) failed = failing(1);
    return failed;
}

// Removes a file of ours; errno kept as it was.
void remove_ours(const char* path) {
    int error = errno;
    change_point();
    unlink(path);
    errno = error;
}

// The file a path names, symbolic links followed (a link to a file that
// does not exist yet names that file).
std::string follow_links(std::string path) {
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char link[PATH_MAX];
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0) return path;
        link[n] = 0;
        path = link[0] == '/' ? std::string(link) : directory_of(path) + "/" + link;
    }
    return path;  // a loop of links: opening it fails
}

// Reads the whole file into a new buffer; 0 ok.
int read_old_contents(const char* host, uint8_t** bytes, size_t* length) {
    if (should_fail(DOS_FAIL_OPEN_READ)) return failing(1);
    int fd = open(host, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failing(1);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return 1;
    }
    size_t size = (size_t)st.st_size;
    uint8_t* buffer = (uint8_t*)malloc(size ? size : 1);
    size_t done = 0;
    while (buffer && done < size) {
        ssize_t n = pread(fd, buffer + done, size - done, (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (size_t)n;
    }
    close(fd);
    if (!buffer || done != size) {
        free(buffer);
        return 1;
    }
    *bytes = buffer;
    *length = size;
    return 0;
}

// 0 when the open file holds exactly these bytes.
int read_back(int fd, const uint8_t* bytes, size_t length) {
    if (should_fail(DOS_FAIL_READ_BACK)) return 1;
    struct stat st;
    if (fstat(fd, &st) != 0 || (size_t)st.st_size != length) return 1;
    uint8_t block[4096];
    for (size_t done = 0; done < length;) {
        size_t want = length - done < sizeof block ? length - done : sizeof block;
        ssize_t n = pread(fd, block, want, (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || memcmp(block, bytes + done, (size_t)n) != 0) return 1;
        done += (size_t)n;
    }
    return 0;
}

// The file opened for update gets these bytes: written from the start, cut
// to their length, synced and read back. 0 ok.
int put_in_place(int fd, const char* path, const uint8_t* bytes, size_t length) {
    if (write_all(fd, bytes, length, 0) != 0) return 1;
    struct stat st;
    if (fstat(fd, &st) != 0) return failing(1);
    if ((size_t)st.st_size != length) {
        if (should_fail(DOS_FAIL_TRUNCATE) || ftruncate(fd, (off_t)length) != 0) return failing(1);
    }
    if (sync_file(fd, path) != 0) return 1;
    return read_back(fd, bytes, length);
}

// Rewrites the open file with `bytes`; should that fail, with `back`. A
// disk that failed once may well take the old bytes on a later try, and
// without them the file is lost: they are tried a few times.
int rewrite_in_place(int fd, const char* path, const uint8_t* bytes, size_t length, const uint8_t* back,
                     size_t back_length) {
    if (put_in_place(fd, path, bytes, length) == 0) return DOS_REPLACE_OK;
    // The cause is that of the failure, not of the putting back.
    int cause = last_file_error;
    for (int tries = 0; tries < 3; tries++) {
        if (put_in_place(fd, path, back, back_length) == 0) {
            last_file_error = cause;
            return DOS_REPLACE_NOT_REWRITTEN;
        }
    }
    return DOS_REPLACE_DAMAGED;
}

// Creates the temporary file, taking the place of one left over from an
// earlier failure: its descriptor, or -1 with errno set.
// The caller holds the lock of the game directory, so a leftover of that
// name is no other copy's work in progress.
int create_temp(const char* temp, unsigned mode) {
    if (should_fail(DOS_FAIL_CREATE)) return failing(-1);
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (fd < 0 && errno == EEXIST) {
        change_point();
        if (unlink(temp) != 0) return failing(-1);  // errno tells why: a directory the user may not write
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    }
    return fd < 0 ? failing(-1) : fd;
}

enum { TEMP_MADE, TEMP_DENIED, TEMP_FAILED, TEMP_NOT_WRITTEN };

// Writes `bytes` into the temporary file with the old file's permissions,
// owner and group, and syncs it. TEMP_DENIED when the directory or the owner
// does not allow it (nothing is left behind then).
int write_temp(DosReplacement* r, const uint8_t* bytes, size_t length) {
    int fd = create_temp(r->temp, r->existed ? r->mode : 0600);
    if (fd < 0) return errno == EACCES || errno == EPERM || errno == EROFS ? TEMP_DENIED : TEMP_FAILED;
    r->temp_left = 1;
    if (r->existed) {
        struct stat st;
        bool denied = should_fail(DOS_FAIL_CHOWN) || fstat(fd, &st) != 0;
        if (!denied && (st.st_uid != r->uid || st.st_gid != r->gid) && fchown(fd, r->uid, r->gid) != 0)
            denied = true;
        if (denied) {
            close(fd);
            remove_ours(r->temp);
            r->temp_left = 0;
            return TEMP_DENIED;
        }
        // A file system without permissions (a FAT disk) is no reason to fail.
        fchmod(fd, r->mode);
    }
    bool ok = write_all(fd, bytes, length, 0) == 0 && sync_file(fd, r->temp) == 0;
    if (ok && !r->existed) {
        // A new file has no contents of an old one to keep private.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        give_to_directory_owner(fd, r->temp);
    }
    if (close_file(fd) != 0) ok = false;
    if (!ok) {
        remove_ours(r->temp);
        r->temp_left = 0;
        return TEMP_NOT_WRITTEN;
    }
    return TEMP_MADE;
}

int open_for_update(const char* target) {
    if (should_fail(DOS_FAIL_OPEN_UPDATE)) return failing(-1);
    int fd = open(target, O_RDWR | O_CLOEXEC);
    return fd < 0 ? failing(-1) : fd;
}

int put_temp_over_target(DosReplacement* r) {
    if (should_fail(DOS_FAIL_RENAME) || rename(r->temp, r->target) != 0) return failing(DOS_REPLACE_NOT_REPLACED);
    note_event(DOS_EVENT_RENAME, r->temp, r->target);
    r->temp_left = 0;
    return sync_parent_directory(r->target) == 0 ? DOS_REPLACE_OK : DOS_REPLACE_UNCONFIRMED;
}

void copy_text(char* out, size_t size, const std::string& text) {
    snprintf(out, size, "%s", text.c_str());
}

}  // namespace

int dos_prepare_replace(DosReplacement* r, const char* path, const char* temp_name,
                        const void* new_bytes, size_t new_length) {
    memset(r, 0, sizeof *r);
    r->handle = -1;
    r->new_bytes = (const uint8_t*)new_bytes;
    r->new_length = new_length;
    snprintf(r->path, sizeof r->path, "%s", path);
    std::string target = follow_links(resolve(path));
    copy_text(r->target, sizeof r->target, target);
    std::string temp = directory_of(target);
    append_component(temp, directory_of(target), temp_name);
    copy_text(r->temp, sizeof r->temp, temp);

    bool in_place = false;
    struct stat st;
    if (stat(r->target, &st) == 0) {
        if (!S_ISREG(st.st_mode)) return DOS_REPLACE_NOT_CREATED;
        r->existed = 1;
        r->mode = st.st_mode & 07777;
        r->uid = st.st_uid;
        r->gid = st.st_gid;
        // Read-only for everybody, also for root; otherwise the running user
        // must be allowed to write the file itself.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            errno = EACCES;
            return failing(DOS_REPLACE_READ_ONLY);
        }
        if (faccessat(AT_FDCWD, r->target, W_OK, AT_EACCESS) != 0) return failing(DOS_REPLACE_READ_ONLY);
        if (read_old_contents(r->target, &r->old_bytes, &r->old_length) != 0) return DOS_REPLACE_NOT_READ;
        // A file with other names too is rewritten where it is, so that
        // every name keeps showing the same contents.
        in_place = st.st_nlink > 1;
    } else if (errno != ENOENT) {
        return DOS_REPLACE_NOT_CREATED;
    }
    if (!in_place) {
        int made = write_temp(r, r->new_bytes, new_length);
        if (made == TEMP_MADE) {
            r->way = 1;
            return DOS_REPLACE_OK;
        }
        if (made != TEMP_DENIED || !r->existed) {
            dos_release_replace(r);
            return made == TEMP_NOT_WRITTEN ? DOS_REPLACE_NOT_WRITTEN : DOS_REPLACE_NOT_CREATED;
        }
    }
    r->handle = open_for_update(r->target);
    if (r->handle < 0) {
        dos_release_replace(r);
        return DOS_REPLACE_NOT_CREATED;
    }
    r->way = 2;
    return DOS_REPLACE_OK;
}

int dos_finish_replace(DosReplacement* r) {
    if (r->way == 1) return put_temp_over_target(r);
    if (r->way != 2 || r->handle < 0) return DOS_REPLACE_NOT_CREATED;
    int fd = (int)r->handle;
    int result = rewrite_in_place(fd, r->target, r->new_bytes, r->new_length, r->old_bytes, r->old_length);
    r->handle = -1;
    if (close_file(fd) != 0 && result == DOS_REPLACE_OK) result = DOS_REPLACE_UNCONFIRMED;
    return result;
}

int dos_can_exchange(const DosReplacement*) {
    return 0;
}

int dos_swap_back(DosReplacement*) {
    return 1;
}

int dos_undo_replace(DosReplacement* r) {
    if (r->way == 1) {
        if (!r->existed) {
            if (should_fail(DOS_FAIL_REMOVE) || unlink(r->target) != 0) return failing(DOS_REPLACE_NOT_REPLACED);
            return DOS_REPLACE_OK;
        }
        int made = write_temp(r, r->old_bytes, r->old_length);
        if (made != TEMP_MADE) return made == TEMP_NOT_WRITTEN ? DOS_REPLACE_NOT_WRITTEN : DOS_REPLACE_NOT_CREATED;
        int result = put_temp_over_target(r);
        if (result == DOS_REPLACE_NOT_REPLACED) {
            remove_ours(r->temp);
            r->temp_left = 0;
        }
        return result;
    }
    if (r->way != 2) return DOS_REPLACE_NOT_CREATED;
    int fd = open_for_update(r->target);
    if (fd < 0) return DOS_REPLACE_NOT_CREATED;
    int result = rewrite_in_place(fd, r->target, r->old_bytes, r->old_length, r->new_bytes, r->new_length);
    if (close_file(fd) != 0 && result == DOS_REPLACE_OK) result = DOS_REPLACE_UNCONFIRMED;
    return result;
}

namespace {

// The new contents kept by root for a file of another user's are that
// user's to read.
void give_to_file_owner(int fd, const DosReplacement* r) {
    if (geteuid() != 0 || !r->existed) return;
    int changed = fchown(fd, r->uid, r->gid);
    (void)changed;
}

}  // namespace

int dos_keep_new_contents(DosReplacement* r, char* out, size_t size) {
    std::string kept;
    if (!r->temp_left) {
        int fd = create_temp(r->temp, 0600);
        if (fd >= 0) {
            r->temp_left = 1;
            give_to_file_owner(fd, r);
            bool ok = write_all(fd, r->new_bytes, r->new_length, 0) == 0 && sync_file(fd, r->temp) == 0;
            if (close_file(fd) != 0) ok = false;
            if (!ok) {
                remove_ours(r->temp);
                r->temp_left = 0;
            }
        }
    }
    if (r->temp_left) {
        r->kept = 1;
        kept = r->temp;
    } else {
        // The file's directory takes no new file: the system's temporary
        // directory, under a name of its own.
        const char* tmp = getenv("TMPDIR");
        std::string name = r->target;
        name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvaden-" + name + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        int fd = should_fail(DOS_FAIL_CREATE) ? -1 : mkstemp(buffer.data());
        if (fd < 0) {
            if (size) out[0] = 0;
            return 1;
        }
        give_to_file_owner(fd, r);
        bool ok = write_all(fd, r->new_bytes, r->new_length, 0) == 0 && sync_file(fd, buffer.data()) == 0;
        if (close_file(fd) != 0) ok = false;
        if (!ok) {
            remove_ours(buffer.data());
            if (size) out[0] = 0;
            return 1;
        }
        kept = buffer.data();
    }
    utf8_to_cp437(kept.c_str(), out, size, '?');
    return 0;
}

void dos_release_replace(DosReplacement* r) {
    if (r->handle >= 0) close((int)r->handle);
    r->handle = -1;
    free(r->displaced_bytes);
    r->displaced_bytes = nullptr;
    if (r->temp_left && !r->kept) remove_ours(r->temp);
    r->temp_left = 0;
    free(r->old_bytes);
    r->old_bytes = nullptr;
    r->old_length = 0;
    r->way = 0;
}

// --- locks, places ---------------------------------------------------------

struct DosLock {
    int fd;
};

int dos_lock(const char* path, int wait_ms, DosLock** lock) {
    *lock = nullptr;
    if (should_fail(DOS_FAIL_LOCK)) return failing(2);
    std::string host = resolve(path);
    // A directory is locked itself: nothing is made in it, and every user
    // of a shared game directory, who may read it but not write it, takes
    // the same lock.
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fd = open(host.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failing(2);
    for (int waited = 0;; waited += 20) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait_ms) {
            int held = errno == EWOULDBLOCK;
            failing(0);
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

int dos_dir_writable(const char* path) {
    std::string host = resolve(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    return faccessat(AT_FDCWD, host.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 1 : 0;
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
    return utf8_to_cp437(place.c_str(), out, size, 0) == 0 && strlen(out) + 1 < size ? 0 : 1;
}

int dos_make_dirs(const char* path) {
    std::string host = resolve(path);
    struct stat st;
    if (stat(host.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : 1;
    // Each directory from the top down that is missing is made.
    for (size_t at = host.find('/', 1);; at = host.find('/', at + 1)) {
        std::string part = at == std::string::npos ? host : host.substr(0, at);
        if (stat(part.c_str(), &st) != 0) {
            if (should_fail(DOS_FAIL_MAKE_DIR)) return failing(1);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return failing(1);
            note_event(DOS_EVENT_MAKE_DIR, part);
            sync_parent_directory(part);
        } else if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return failing(1);
        }
        if (at == std::string::npos) return 0;
    }
}

int dos_check_private_dir(const char* path) {
    std::string host = resolve(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? DOS_PRIVATE_MISSING : DOS_PRIVATE_UNKNOWN;
    if (S_ISLNK(st.st_mode)) return DOS_PRIVATE_LINK;
    if (!S_ISDIR(st.st_mode)) return DOS_PRIVATE_UNKNOWN;
    if (st.st_uid != geteuid()) return DOS_PRIVATE_FOREIGN;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return DOS_PRIVATE_OPEN;
    return DOS_PRIVATE_OK;
}

int dos_make_private_dir(const char* path) {
    return dos_make_dirs(path);
}
