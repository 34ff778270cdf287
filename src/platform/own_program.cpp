// Where the program's own executable lies, for "/UNINSTALL": it deletes the
// program only from the game's directory, never a copy that lies elsewhere
// (a shared installation, a build directory).
#include "platform/platform.h"

#include <climits>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

int dos_own_program_name(char* out, size_t size) {
    char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return 1;
    path[n] = 0;
    std::string full = path;
    size_t slash = full.rfind('/');
    if (slash == std::string::npos) return 1;
    std::string dir = slash == 0 ? "/" : full.substr(0, slash);
    std::string name = full.substr(slash + 1);
    // The same directory and, under that name there, the same file: a
    // program that was deleted or replaced since it started is not ours.
    struct stat dir_here, dir_there, file_there, file_here;
    if (stat(".", &dir_here) != 0 || stat(dir.c_str(), &dir_there) != 0) return 1;
    if (dir_here.st_dev != dir_there.st_dev || dir_here.st_ino != dir_there.st_ino) return 1;
    if (stat(full.c_str(), &file_there) != 0 || lstat(name.c_str(), &file_here) != 0) return 1;
    if (!S_ISREG(file_here.st_mode) || file_here.st_dev != file_there.st_dev ||
        file_here.st_ino != file_there.st_ino) {
        return 1;
    }
    // A name without a code page 437 form cannot be named to the file layer.
    if (utf8_to_cp437(name.c_str(), out, size, 0) != 0 || !out[0]) return 1;
    return 0;
}
