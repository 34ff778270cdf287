// The two console jobs of the command line that change the disk: putting
// Mirtalon in place of the game's executables (or taking it away again),
// and removing the program's own files.
#pragma once

// Needs the message catalogue and the open archive.
void mirtalon_install_or_remove(void);
// Needs only the message catalogue; prints the closing message.
void uninstall_program(void);
