// Screen images: the 16-colour run-length PCX title picture, decoded
// straight into video memory.
#pragma once

#include <cstdint>

// 0 drawn and palette filled; 1 too large; 2 not 4 planes of 1 bit;
// 3 not a PCX file; 4 not run-length encoded; 7 the member cannot be opened;
// 5 a run of the image data reaches past the end of a row; 8 no memory for
// the row buffer; 255 the member ended inside the header or the image.
// palette: 768 bytes, filled with the picture's 6-bit palette repeated.
uint8_t load_picture(const char* name, int16_t x, int16_t y, uint8_t* palette);
