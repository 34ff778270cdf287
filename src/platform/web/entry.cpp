// The process entry in the browser: the page's settings are taken in, new
// files get the usual permissions (emscripten starts with a umask that
// takes them all), the program's own scratch files (a script, screenshots)
// live in /run of emscripten's memory file system, and the program runs.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host.h"
#include "platform/web/web_host.h"

int main(int argc, char** argv) {
    umask(022);
    mkdir("/run", 0755);
    if (chdir("/run") != 0) return 98;
    web_start();
    run_program(argc, argv);
}
