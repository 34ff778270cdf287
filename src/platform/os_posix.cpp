// The system calls of os.h on Linux.
#include "platform/os.h"

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

FILE* os_fopen(const char* path, const char* mode) {
    // "e": close on exec.
    std::string m = std::string(mode) + "e";
    return fopen(path, m.c_str());
}

int os_rename(const char* from, const char* to) {
    return rename(from, to) == 0 ? 0 : 1;
}

int os_unlink(const char* path) {
    return unlink(path) == 0 ? 0 : 1;
}

const char* os_getenv(const char* name) {
    return getenv(name);
}

std::string os_absolute_path(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

void os_localtime(time_t when, struct tm* out) {
    localtime_r(&when, out);
}

void os_wall_clock(time_t* seconds, long* nanoseconds) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    *seconds = now.tv_sec;
    *nanoseconds = now.tv_nsec;
}
