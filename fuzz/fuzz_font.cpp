// The font file TRAZO.FNT as an archive member, then text drawn with it:
// every code, tabs, line breaks, each alignment, places on and off the
// screen, plain, bare and XOR.
#include "fuzz_util.h"
#include "screen/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    open_one_member_archive("TRAZO.FNT", data, size);
    free(font_buffer);
    font_buffer_size = (uint32_t)size;
    font_buffer = (uint8_t*)malloc(size ? size : 1);
    int16_t loaded = load_font("TRAZO.FNT");
    archive_close();
    if (loaded != 0) return 0;
    Choices choose(data, size);
    char every[256];
    for (int i = 0; i < 255; i++) every[i] = (char)(i + 1);
    every[255] = 0;
    const char* texts[] = {every, "Soldier\tRank\rKills\nDays", "\t\t\t\r\r\r\n\n", ""};
    static const int16_t places[] = {0, 1, 320, 600, 639, 640, 700, -1, -30, -32768, 32767, 479, 480, 818, 819};
    for (const char* text : texts) {
        for (int i = 0; i < 6; i++) {
            text_align = (int16_t)choose.next(5);
            int16_t x = places[choose.next(sizeof places / sizeof places[0])];
            int16_t y = places[choose.next(sizeof places / sizeof places[0])];
            int16_t colour = (int16_t)choose.next(17);
            (void)text_width(text);
            draw_text(text, x, y, colour);
            draw_text_right(text, x, y, colour);
            draw_text_bare(text, x, y, colour);
            xor_text(text, x, y, colour);
        }
    }
    text_align = 1;
    return 0;
}
