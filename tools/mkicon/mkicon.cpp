// mkicon: the program's Windows icon (an .ICO file) from its text picture.
//   mkicon -o KORVADEN.ICO data/icon/korvaden.txt
// The text: lines "colour C R G B" give a character's colour; then one line
// per pixel row, one character a pixel, '.' transparent. The icon holds one
// 32-bit picture with its mask, as Windows reads them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> 8 * i));
}

int fail(const std::string& why) {
    fprintf(stderr, "mkicon: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || strcmp(argv[1], "-o") != 0) return fail("usage: mkicon -o OUT.ICO PICTURE.txt");
    std::ifstream in(argv[3]);
    if (!in) return fail(std::string("cannot read ") + argv[3]);
    std::map<char, uint32_t> colours;
    std::vector<std::string> rows;
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("colour ", 0) == 0) {
            std::istringstream words(line.substr(7));
            char c;
            int r, g, b;
            if (!(words >> c >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255 || c == '.')
                return fail("line " + std::to_string(n) + ": a colour is \"colour C R G B\"");
            colours[c] = (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
            continue;
        }
        for (char c : line) {
            if (c != '.' && !colours.count(c))
                return fail("line " + std::to_string(n) + ": no colour for '" + std::string(1, c) + "'");
        }
        rows.push_back(line);
    }
    const int size = 32;
    if ((int)rows.size() != size) return fail("the picture must have 32 rows");
    for (const std::string& r : rows) {
        if ((int)r.size() != size) return fail("every row must have 32 pixels");
    }
    // The picture: a BITMAPINFOHEADER of twice the height (colour and mask),
    // the colour rows bottom up as BGRA, then the mask rows (1 transparent).
    std::vector<uint8_t> image;
    put32(image, 40);
    put32(image, size);
    put32(image, size * 2);
    put16(image, 1);
    put16(image, 32);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    for (int y = size - 1; y >= 0; y--) {
        for (int x = 0; x < size; x++) {
            char c = rows[(size_t)y][(size_t)x];
            uint32_t argb = c == '.' ? 0 : 0xFF000000u | colours[c];
            put32(image, argb);
        }
    }
    for (int y = size - 1; y >= 0; y--) {
        uint8_t bits[4] = {};
        for (int x = 0; x < size; x++) {
            if (rows[(size_t)y][(size_t)x] == '.') bits[x / 8] |= (uint8_t)(0x80 >> (x % 8));
        }
        image.insert(image.end(), bits, bits + 4);
    }
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, 1);  // one picture
    out.push_back(size);
    out.push_back(size);
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, (uint32_t)image.size());
    put32(out, 6 + 16);
    out.insert(out.end(), image.begin(), image.end());
    FILE* f = fopen(argv[2], "wb");
    if (!f) return fail(std::string("cannot write ") + argv[2]);
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    if (fclose(f) != 0 || !ok) return fail(std::string("cannot write ") + argv[2]);
    return 0;
}
