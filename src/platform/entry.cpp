// The process entry: the host layer starts, the command line is turned into
// code page 437 words, and the program runs.
#include "platform/host.h"

int main(int argc, char** argv) {
    run_program(argc, argv);
}
