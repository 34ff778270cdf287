// The process entry: the host layer starts, the command line is turned into
// code page 437 words, and the program runs.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host.h"

int main(int argc, char** argv) {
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
