// The process entry in the browser: the page's settings are taken in, new
// files get the usual permissions (emscripten starts with a umask that
// takes them all), the program's own scratch files (a script, screenshots)
// live in /run of emscripten's memory file system, and the program runs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/web/web_host.h"

int main(int argc, char** argv) {
    umask(022);
    mkdir("/run", 0755);
    if (chdir("/run") != 0) return 98;
    web_start();
    if (start_host() != 0) return 98;  // a script or a setting of the scripted run that cannot be used
    std::vector<char*> words;
    for (int i = 0; i < argc; i++) {
        size_t size = strlen(argv[i]) + 1;
        char* word = (char*)malloc(size);
        if (!word) return 1;
        utf8_to_cp437(argv[i], word, size, '?');
        words.push_back(word);
    }
    words.push_back(nullptr);
    exit_program(korvaden_main(argc, words.data()));
}
