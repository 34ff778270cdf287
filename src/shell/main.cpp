// Placeholder until the real start-up lands: the program starts and ends.
#include "platform/platform.h"

int korvaden_main(int, char**) {
    console_write("KORVADEN\n");
    return 0;
}
