// mkfont: builds the screen font TRAZO.FNT from its glyph source.
//
//     mkfont SOURCE.txt OUTPUT.FNT
//
// The source holds one glyph for every code 32 to 255: a line
// "glyph CODE [character or name]" and then the glyph's pixel rows, top row
// first, one character per pixel ('#' ink, '.' background). All rows of a
// glyph have the same length, its width; a glyph has 1 to 15 rows. Empty
// lines and lines starting with ';' are ignored.
//
// The font file: the 73-byte signature with its NUL, fill up to 88, the
// glyph table (4 bytes per code 32 to 255: width - 1, height - 1, pixel
// offset high byte, low byte; offsets count from byte 989), fill up to 989,
// then the pixels, one byte per pixel, 15 ink and 0 background.
//
// A source with any fault is refused with a message naming its line, and
// nothing is written; the output is written to a temporary file that is
// renamed over OUTPUT.FNT only when it is complete.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screen/font_signature.h"

namespace {

enum {
    FIRST_CODE = 32,
    LAST_CODE = 255,
    CODE_COUNT = LAST_CODE - FIRST_CODE + 1,
    TABLE_OFFSET = 88,
    PIXEL_OFFSET = 989,
    MAX_HEIGHT = 15,
    MAX_WIDTH = 64,
    MAX_PIXEL_OFFSET = 65535,
    INK = 15,
    MAX_SOURCE_BYTES = 4 * 1024 * 1024
};

struct Glyph {
    int defined;     // 1 once its header has been read
    int header_line; // line of its header, for messages
    int width;
    int height;
    std::vector<uint8_t> pixels;  // height rows of width bytes
};

Glyph glyphs[CODE_COUNT];
const char* source_name = "";

int report(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));

int report(int line, const char* format, ...)
{
    if (line > 0)
        std::fprintf(stderr, "mkfont: %s:%d: ", source_name, line);
    else
        std::fprintf(stderr, "mkfont: %s: ", source_name);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 1;
}

int read_whole_file(const char* path, std::string* text)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return report(0, "cannot open: %s", std::strerror(errno));
    char chunk[8192];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text->append(chunk, got);
        if (text->size() > MAX_SOURCE_BYTES) {
            std::fclose(file);
            return report(0, "longer than %d bytes, not a glyph source", MAX_SOURCE_BYTES);
        }
    }
    int failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        return report(0, "cannot read");
    return 0;
}

int is_pixel_row(const std::string& line)
{
    if (line.empty())
        return 0;
    for (char c : line)
        if (c != '#' && c != '.')
            return 0;
    return 1;
}

// Reads "glyph CODE ..." into *code; 0 ok, 1 a fault already reported.
int parse_header(const std::string& line, int line_number, int* code)
{
    const char* p = line.c_str() + 5;  // after "glyph"
    if (*p != ' ' && *p != '\t')
        return report(line_number, "expected 'glyph CODE', found \"%s\"", line.c_str());
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p < '0' || *p > '9')
        return report(line_number, "the glyph header has no code");
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > 100000)
            break;
        p++;
    }
    if (*p != '\0' && *p != ' ' && *p != '\t')
        return report(line_number, "the glyph code is not a decimal number");
    if (value < FIRST_CODE || value > LAST_CODE)
        return report(line_number, "code %ld is outside %d to %d", value, FIRST_CODE, LAST_CODE);
    *code = (int)value;
    return 0;
}

int parse_source(const std::string& text)
{
    Glyph* current = nullptr;
    int line_number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        line_number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line.compare(0, 5, "glyph") == 0) {
            int code = 0;
            if (parse_header(line, line_number, &code))
                return 1;
            current = &glyphs[code - FIRST_CODE];
            if (current->defined)
                return report(line_number, "code %d is defined twice (first on line %d)",
                              code, current->header_line);
            current->defined = 1;
            current->header_line = line_number;
            continue;
        }
        if (!is_pixel_row(line))
            return report(line_number, "a pixel row may hold only '#' and '.': \"%s\"",
                          line.c_str());
        if (!current)
            return report(line_number, "pixel row before the first glyph header");
        int width = (int)line.size();
        if (current->height == 0) {
            if (width > MAX_WIDTH)
                return report(line_number, "glyph %d is %d pixels wide, more than %d",
                              (int)(current - glyphs) + FIRST_CODE, width, MAX_WIDTH);
            current->width = width;
        } else if (width != current->width) {
            return report(line_number, "glyph %d: this row is %d pixels wide, the first %d",
                          (int)(current - glyphs) + FIRST_CODE, width, current->width);
        }
        if (current->height == MAX_HEIGHT)
            return report(line_number, "glyph %d has more than %d rows",
                          (int)(current - glyphs) + FIRST_CODE, MAX_HEIGHT);
        current->height++;
        for (char c : line)
            current->pixels.push_back(c == '#' ? INK : 0);
    }
    for (int i = 0; i < CODE_COUNT; i++) {
        if (!glyphs[i].defined)
            return report(0, "no glyph for code %d", i + FIRST_CODE);
        if (glyphs[i].height == 0)
            return report(glyphs[i].header_line, "glyph %d has no pixel rows", i + FIRST_CODE);
    }
    return 0;
}

int build_font(std::vector<uint8_t>* font)
{
    font->assign(PIXEL_OFFSET, 0);
    std::memcpy(font->data(), font_signature, sizeof font_signature);
    for (int i = 0; i < CODE_COUNT; i++) {
        const Glyph& g = glyphs[i];
        size_t offset = font->size() - PIXEL_OFFSET;
        if (offset > MAX_PIXEL_OFFSET)
            return report(0, "the glyphs up to code %d hold more pixels than the table can address",
                          i + FIRST_CODE);
        uint8_t* entry = font->data() + TABLE_OFFSET + 4 * i;
        entry[0] = (uint8_t)(g.width - 1);
        entry[1] = (uint8_t)(g.height - 1);
        entry[2] = (uint8_t)(offset >> 8);
        entry[3] = (uint8_t)(offset & 0xFF);
        font->insert(font->end(), g.pixels.begin(), g.pixels.end());
    }
    return 0;
}

int write_font(const char* path, const std::vector<uint8_t>& font)
{
    std::string temp = std::string(path) + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "mkfont: cannot create %s: %s\n", temp.c_str(), std::strerror(errno));
        return 1;
    }
    size_t written = std::fwrite(font.data(), 1, font.size(), file);
    int closed = std::fclose(file);
    if (written != font.size() || closed != 0) {
        std::fprintf(stderr, "mkfont: cannot write %s\n", temp.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    if (std::rename(temp.c_str(), path) != 0) {
        std::fprintf(stderr, "mkfont: cannot rename %s to %s: %s\n", temp.c_str(), path,
                     std::strerror(errno));
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkfont SOURCE.txt OUTPUT.FNT\n");
        return 2;
    }
    source_name = argv[1];
    std::string text;
    if (read_whole_file(argv[1], &text))
        return 1;
    if (parse_source(text))
        return 1;
    std::vector<uint8_t> font;
    if (build_font(&font))
        return 1;
    if (write_font(argv[2], font))
        return 1;
    return 0;
}
