// fsync and fdatasync of the test program, seen on their way to the C
// library's (see sync_counter.h).
#include "sync_counter.h"

#include "platform/testing.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace {

std::mutex seen_lock;
std::vector<SeenSync> seen;

std::string path_of(int fd) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) return "?";
    target[n] = 0;
    std::string path = target;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here)) {
        std::string cwd = here;
        if (path == cwd) return ".";
        if (path.rfind(cwd + "/", 0) == 0) return path.substr(cwd.size() + 1);
    }
    return path;
}

int seen_sync(const char* name, int fd) {
    using Sync = int (*)(int);
    Sync real = (Sync)dlsym(RTLD_NEXT, name);
    int result = real ? real(fd) : -1;
    if (result == 0) {
        struct stat st;
        bool dir = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        std::lock_guard<std::mutex> hold(seen_lock);
        seen.push_back(SeenSync{dir, path_of(fd), dos_event_count()});
    }
    return result;
}

}  // namespace

extern "C" int fsync(int fd) {
    return seen_sync("fsync", fd);
}

extern "C" int fdatasync(int fd) {
    return seen_sync("fdatasync", fd);
}

void clear_seen_syncs(void) {
    std::lock_guard<std::mutex> hold(seen_lock);
    seen.clear();
}

std::vector<SeenSync> seen_syncs(void) {
    std::lock_guard<std::mutex> hold(seen_lock);
    return seen;
}

bool syncs_are_seen(void) {
    return true;
}

#else

void clear_seen_syncs(void) {}

std::vector<SeenSync> seen_syncs(void) {
    return {};
}

bool syncs_are_seen(void) {
    return false;
}

#endif
