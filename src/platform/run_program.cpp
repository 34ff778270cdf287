// The program's run from a UTF-8 command line, as the entries of the
// systems that have one (Linux, the browser) start it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host.h"

void run_program(int argc, char** argv) {
    if (start_host() != 0) exit(98);
    std::vector<char*> words;
    for (int i = 0; i < argc; i++) {
        size_t size = strlen(argv[i]) + 1;
        char* word = (char*)malloc(size);
        if (!word) exit(1);
        utf8_to_cp437(argv[i], word, size, '?');
        words.push_back(word);
    }
    words.push_back(nullptr);
    exit_program(korvaden_main(argc, words.data()));
}
