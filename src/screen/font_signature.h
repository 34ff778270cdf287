// The first 73 bytes of TRAZO.FNT: this text and its NUL. The font builder
// writes it and the font loader refuses a file that does not begin with it.
#pragma once

inline constexpr char font_signature[73] =
    "KORVADEN TRAZO.FNT - proportional screen font, code page 437, 32 to 255.";
static_assert(sizeof(font_signature) == 73, "the signature is 72 characters and a NUL");
