// Mirtalon and the uninstaller are not part of this build yet: both say so
// and change nothing, so that the command line still ends as it should.
#include "shell/mirtalon.h"

#include "platform/platform.h"
#include "shell/shutdown.h"

void mirtalon_install_or_remove(void) {
    console_write("\nThis build of KORVADEN cannot install or remove Mirtalon yet; nothing was changed.\n");
}

void uninstall_program(void) {
    console_write("\nThis build of KORVADEN cannot uninstall itself yet; nothing was deleted.\n");
    print_closing_message();
}
