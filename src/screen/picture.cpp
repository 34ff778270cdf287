// The title picture: a 16-colour ZSoft PCX file, four planes of one bit,
// run-length encoded, decoded row by row straight into the screen planes.
//
// Each row holds plane 0 to 3 of ceil(width / 8) bytes each. The decoder
// fills the row buffer in order, so a run may carry from one plane line into
// the next; a run that would carry past the end of the row is refused, since
// its bytes would belong to no plane of this row. Nothing outside the planes'
// 65,536 bytes is ever written.
#include "screen/picture.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "resources/archive.h"

namespace {

enum { HEADER_SIZE = 128, ROW_BUFFER_SIZE = 320, PALETTE_BYTES = 48 };

uint16_t get16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

void write_plane_line(const uint8_t* bytes, int plane, int count, long row, int column) {
    long offset = row * VGA_ROW_BYTES + column;
    for (int i = 0; i < count; i++, offset++) {
        if (offset >= 0 && offset < 65536) vga_planes[plane][offset] = bytes[i];
    }
}

// Decodes one row into `row` (4 * n bytes) and writes each plane line to
// screen row `screen_row` as soon as it is complete, so that a row cut short
// keeps the planes decoded before the cut. 0 done; 255 the member ended;
// 5 a run reaches past the row's end.
uint8_t decode_row(int16_t entry, uint8_t* row, int n, long screen_row, int column) {
    int end = 4 * n, filled = 0, written = 0;
    while (written < 4) {
        while (written < 4 && filled >= (written + 1) * n) {
            write_plane_line(row + written * n, written, n, screen_row, column);
            written++;
        }
        if (written == 4) break;
        int16_t b = archive_read_byte(entry);
        if (b < 0) return 255;
        int count = 1;
        if (b >= 0xC0) {
            count = b & 0x3F;
            b = archive_read_byte(entry);
            if (b < 0) return 255;
        }
        if (filled + count > end) return 5;
        memset(row + filled, b, (size_t)count);
        filled += count;
    }
    return 0;
}

}  // namespace

uint8_t load_picture(const char* name, int16_t x, int16_t y, uint8_t* palette) {
    int16_t entry;
    if (archive_find(name, &entry) != 0) return 7;
    uint8_t header[HEADER_SIZE];
    if (archive_size(entry) < HEADER_SIZE || archive_read_block(header, HEADER_SIZE, entry) != 1) {
        archive_close_entry(entry);
        return 255;
    }
    uint16_t width = (uint16_t)(get16(header + 8) - get16(header + 4) + 1);
    uint16_t height = (uint16_t)(get16(header + 10) - get16(header + 6) + 1);
    uint8_t result = 0;
    if (width > 640 || height > 480) result = 1;
    else if (header[0] != 10) result = 3;
    else if (header[3] != 1 || header[65] != 4) result = 2;
    else if (header[2] != 1) result = 4;
    if (result != 0) {
        archive_close_entry(entry);
        return result;
    }
    int n = (width + 7) / 8;
    uint8_t* row = (uint8_t*)malloc(ROW_BUFFER_SIZE);
    if (!row) {
        archive_close_entry(entry);
        return 8;
    }
    for (int i = 0; i < PALETTE_BYTES; i++) palette[i] = header[16 + i] / 4;
    int column = x / 8;
    for (int r = 0; r < height; r++) {
        result = decode_row(entry, row, n, (long)y + r, column);
        if (result != 0) break;
    }
    archive_close_entry(entry);
    free(row);
    if (result != 0) return result;
    for (int i = PALETTE_BYTES; i < 768; i++) palette[i] = palette[i % PALETTE_BYTES];
    return 0;
}
