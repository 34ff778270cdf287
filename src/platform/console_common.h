// Inside the host layer: what the consoles of both systems share.
#pragma once

#include "platform/platform.h"

// One key from a source of bytes: a UTF-8 character read whole and given in
// code page 437; after an Esc, the rest of an escape sequence read whole
// (read_byte_soon gives the next byte when one comes within a moment, else
// -1), which gives 0; a lone Esc 27; -1 at the end of the input.
int read_key_from_bytes(int (*read_byte)(void), int (*read_byte_soon)(void));
