// Files with DOS-style relative paths on a host file system whose names are
// UTF-8 and whose case matters: every path component is looked up in its
// directory without regard to case.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct DosFile {
    FILE* f;
    int failed;  // a write or flush went wrong
};

namespace {

int pending_failure[DOS_FAIL_COUNT];

bool should_fail(DosFailOp op) {
    if (pending_failure[op] > 0 && --pending_failure[op] == 0) {
        errno = EIO;
        return true;
    }
    return false;
}

bool same_name_folded(const char* a, const char* b) {
    for (;; a++, b++) {
        if (cp437_upper((uint8_t)*a) != cp437_upper((uint8_t)*b)) return false;
        if (*a == 0) return true;
    }
}

// Appends to `host` the real name in directory `dir` of the code page 437
// component `comp`, or its plain UTF-8 form when no entry matches.
void append_component(std::string& host, std::string dir, const std::string& comp) {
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

void sync_parent_directory(const std::string& host) {
    size_t slash = host.rfind('/');
    std::string dir = slash == std::string::npos ? "." : host.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

DosFile* dos_open(const char* path, const char* mode) {
    bool writing = mode[0] == 'w';
    if (should_fail(writing ? DOS_FAIL_CREATE : DOS_FAIL_OPEN_READ)) return nullptr;
    std::string host = resolve(path);
    struct stat st;
    if (!writing && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    FILE* f = fopen(host.c_str(), mode);
    if (!f) return nullptr;
    DosFile* file = new DosFile{f, 0};
    return file;
}

size_t dos_read(void* buffer, size_t count, DosFile* file) {
    if (!file || count == 0) return 0;
    return fread(buffer, 1, count, file->f);
}

size_t dos_write(const void* buffer, size_t count, DosFile* file) {
    if (!file) return 0;
    if (count == 0) return 0;
    if (should_fail(DOS_FAIL_WRITE)) {
        file->failed = 1;
        return 0;
    }
    size_t n = fwrite(buffer, 1, count, file->f);
    if (n != count) file->failed = 1;
    return n;
}

int dos_getc(DosFile* file) {
    if (!file) return -1;
    int c = fgetc(file->f);
    return c == EOF ? -1 : c;
}

int dos_seek(DosFile* file, long offset) {
    if (!file) return 1;
    return fseek(file->f, offset, SEEK_SET) == 0 ? 0 : 1;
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
    if (fflush(file->f) != 0) file->failed = 1;
    if (should_fail(DOS_FAIL_SYNC) || fsync(fileno(file->f)) != 0) file->failed = 1;
    return file->failed ? 1 : 0;
}

int dos_close(DosFile* file) {
    if (!file) return 1;
    int failed = file->failed;
    if (fclose(file->f) != 0) failed = 1;
    if (should_fail(DOS_FAIL_CLOSE)) failed = 1;
    delete file;
    return failed ? 1 : 0;
}

int dos_rename(const char* from, const char* to) {
    if (should_fail(DOS_FAIL_RENAME)) return 1;
    std::string a = resolve(from);
    std::string b = resolve(to);
    if (rename(a.c_str(), b.c_str()) != 0) return 1;
    sync_parent_directory(b);
    return 0;
}

int dos_remove(const char* path) {
    if (should_fail(DOS_FAIL_REMOVE)) return 1;
    std::string host = resolve(path);
    return unlink(host.c_str()) == 0 ? 0 : 1;
}

int dos_chdir(const char* path) {
    std::string host = resolve(path);
    return chdir(host.c_str()) == 0 ? 0 : 1;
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

int dos_copy_permissions(const char* from, const char* to) {
    std::string a = resolve(from);
    std::string b = resolve(to);
    struct stat st;
    if (stat(a.c_str(), &st) != 0) return 0;
    return chmod(b.c_str(), st.st_mode & 07777) == 0 ? 0 : 1;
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

void dos_inject_failure(DosFailOp op, int n) {
    if (op >= 0 && op < DOS_FAIL_COUNT) pending_failure[op] = n;
}

void dos_clear_failures(void) {
    for (int& p : pending_failure) p = 0;
}
