// The process entry on Windows: the command line comes as UTF-16 (wmain),
// each word is turned into code page 437 through UTF-8, and the program
// runs. A start from Explorer lets go of the console that came with it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

#include "platform/host.h"
#include "platform/win32/wide.h"

void let_go_of_own_console(void);

int wmain(int argc, wchar_t** argv) {
    // Bytes go out as they are: the console layer writes its own line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    // No dialog boxes of the system for a missing disk and the like.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (start_host() != 0) return 98;  // a script or a setting of the scripted run that cannot be used
    if (!_wgetenv(L"KORVADEN_SCRIPT")) let_go_of_own_console();
    std::vector<char*> words;
    for (int i = 0; i < argc; i++) {
        std::string utf8 = utf8_from_wide(argv[i]);
        size_t size = utf8.size() + 1;
        char* word = (char*)malloc(size);
        if (!word) return 1;
        utf8_to_cp437(utf8.c_str(), word, size, '?');
        words.push_back(word);
    }
    words.push_back(nullptr);
    exit_program(korvaden_main(argc, words.data()));
}
