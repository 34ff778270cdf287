// /RESTORE n (also --restore n) on the console: lists the backups of saved
// game n, newest first, asks for the number of one, and puts it back after
// backing up what it replaces.
#pragma once

// The word after the option, or null when there is none. Needs the message
// catalogue and the game-file buffers. The exit code: 0 a backup was put
// back or the user chose none; 1 no or a bad slot number, a slot without
// backups, a number that names no backup, or a failure (all told).
int run_restore_option(const char* number_word);
