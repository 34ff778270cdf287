// mkcursor: builds a 64-byte pointer shape (such as I-BEAM.CUR) from its
// picture source.
//
//     mkcursor SOURCE.txt OUTPUT.CUR
//
// The source holds 16 rows of 16 characters, top row first, one character
// per pixel: '.' transparent (AND 1, XOR 0), '#' colour 0 (AND 0, XOR 0),
// 'o' colour 15 (AND 0, XOR 1), 'x' inverted (AND 1, XOR 1). Empty lines and
// lines starting with ';' are ignored.
//
// The file: 16 little-endian words of AND mask, one per row from the top,
// then 16 words of XOR mask; bit 15 of a word is the leftmost pixel.
//
// A faulty source is refused with a message naming its line and nothing is
// written; the output goes to a temporary file renamed into place when it
// is complete.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum { ROWS = 16, COLUMNS = 16, MAX_LINE = 256 };

const char* source_name = "";

int refuse(int line, const char* what)
{
    if (line > 0)
        std::fprintf(stderr, "mkcursor: %s:%d: %s\n", source_name, line, what);
    else
        std::fprintf(stderr, "mkcursor: %s: %s\n", source_name, what);
    return 1;
}

// Reads the source into the two masks; 0 ok, 1 refused.
int read_source(const char* path, uint16_t and_mask[ROWS], uint16_t xor_mask[ROWS])
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "mkcursor: cannot open %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    char buffer[MAX_LINE + 2];
    int line_number = 0, rows = 0, result = 0;
    while (std::fgets(buffer, sizeof buffer, file)) {
        line_number++;
        size_t length = std::strlen(buffer);
        if (length == sizeof buffer - 1 && buffer[length - 1] != '\n') {
            result = refuse(line_number, "line too long");
            break;
        }
        while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
            buffer[--length] = '\0';
        if (length == 0 || buffer[0] == ';')
            continue;
        if (rows == ROWS) {
            result = refuse(line_number, "more than 16 rows");
            break;
        }
        if (length != COLUMNS) {
            result = refuse(line_number, "a row must have exactly 16 pixels");
            break;
        }
        uint16_t a = 0, x = 0;
        for (int col = 0; col < COLUMNS && result == 0; col++) {
            uint16_t bit = (uint16_t)(0x8000u >> col);
            switch (buffer[col]) {
            case '.': a |= bit; break;
            case '#': break;
            case 'o': x |= bit; break;
            case 'x': a |= bit; x |= bit; break;
            default: result = refuse(line_number, "a pixel must be one of . # o x"); break;
            }
        }
        if (result)
            break;
        and_mask[rows] = a;
        xor_mask[rows] = x;
        rows++;
    }
    if (result == 0 && std::ferror(file))
        result = refuse(0, "cannot read");
    if (result == 0 && rows < ROWS)
        result = refuse(0, "fewer than 16 rows");
    std::fclose(file);
    return result;
}

int write_shape(const char* path, const uint16_t and_mask[ROWS], const uint16_t xor_mask[ROWS])
{
    uint8_t bytes[4 * ROWS];
    for (int row = 0; row < ROWS; row++) {
        bytes[2 * row] = (uint8_t)(and_mask[row] & 0xFF);
        bytes[2 * row + 1] = (uint8_t)(and_mask[row] >> 8);
        bytes[2 * ROWS + 2 * row] = (uint8_t)(xor_mask[row] & 0xFF);
        bytes[2 * ROWS + 2 * row + 1] = (uint8_t)(xor_mask[row] >> 8);
    }
    std::string temp = std::string(path) + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "mkcursor: cannot create %s: %s\n", temp.c_str(), std::strerror(errno));
        return 1;
    }
    size_t written = std::fwrite(bytes, 1, sizeof bytes, file);
    int closed = std::fclose(file);
    if (written != sizeof bytes || closed != 0 || std::rename(temp.c_str(), path) != 0) {
        std::fprintf(stderr, "mkcursor: cannot write %s\n", path);
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkcursor SOURCE.txt OUTPUT.CUR\n");
        return 2;
    }
    source_name = argv[1];
    uint16_t and_mask[ROWS], xor_mask[ROWS];
    if (read_source(argv[1], and_mask, xor_mask))
        return 1;
    return write_shape(argv[2], and_mask, xor_mask);
}
