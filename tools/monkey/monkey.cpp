// monkey SEED [ACTIONS]: writes on standard output a long random script for
// the headless backend, the same for the same seed: clicks and taps (most
// of them where the screens keep their windows, buttons and fields), moves,
// drags, held buttons, keys, typed text, Ctrl with keys, and waits. Esc and
// the window's close button come rarely, so that a run goes deep into the
// screens and back out of them. The soak (tools/soak.sh) runs its scripts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint64_t state;

uint32_t next_number(uint32_t bound) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return bound ? (uint32_t)((z ^ (z >> 31)) >> 32) % bound : 0;
}

int between(int low, int high) {
    return low + (int)next_number((uint32_t)(high - low + 1));
}

// A place to click: anywhere on the screen (and a little past it) now and
// then; mostly inside the area of the windows. The main menu's quit (the
// top right of its window) and the close boxes (where the main menu's
// ends the program) are mostly passed over, so that a run lasts.
void place(int* x, int* y) {
    for (;;) {
        switch (next_number(10)) {
            case 0: *x = between(-20, 660); *y = between(-20, 500); break;
            case 1: *x = between(0, 639); *y = between(0, 60); break;  // name box, menu bar
            default: *x = between(90, 550); *y = between(90, 400); break;
        }
        bool over_quit = (*x >= 392 && *x < 537 && *y >= 122 && *y < 245) ||
                         (*x >= 100 && *x < 122 && *y >= 100 && *y < 122);
        if (!over_quit || next_number(40) == 0) return;
    }
}

const char* const keys[] = {"Enter", "Tab", "Backspace", "Space", "Up", "Down", "Left", "Right",
                            "Insert", "Home", "End", "PgUp", "PgDn", "Delete", "F1", "F2", "F3",
                            "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
                            "a", "z", "x", "c", "v", "s", "n", "0", "1", "5", "9", "-", "+", "."};

// Characters to type: letters and digits most, some punctuation, and the
// accented letters code page 437 has (in UTF-8).
const char* const typed[] = {"a", "b", "Q", "z", "0", "7", "9", " ", "-", ".", ",", "'", "\xC3\xB1",
                             "\xC3\x91", "\xC3\xA9", "\xC3\xBC", "\xC3\x9F", "\xC3\xA7", "#", "%", "1",
                             "2", "3", "4", "5", "6", "8", "m", "e", "r", "t"};

template <size_t N>
const char* pick(const char* const (&list)[N]) {
    return list[next_number(N)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: monkey SEED [ACTIONS]\n");
        return 2;
    }
    state = strtoull(argv[1], nullptr, 10) * 0x2545F4914F6CDD1Dull + 1;
    long actions = argc == 3 ? strtol(argv[2], nullptr, 10) : 3000;
    printf("# monkey %s %ld\n", argv[1], actions);
    int x = 320, y = 240;
    for (long i = 0; i < actions; i++) {
        uint32_t roll = next_number(1000);
        if (roll < 380) {
            place(&x, &y);
            // A tap (press and release within one poll, as a touchpad gives
            // them) now and then.
            printf("%s %d %d\n", next_number(8) ? "click" : "tap", x, y);
            if (next_number(4) == 0) printf("click %d %d\n", x, y);  // a double click
        } else if (roll < 480) {
            place(&x, &y);
            printf("move %d %d\n", x, y);
        } else if (roll < 540) {
            // A drag: pressed here, moved in steps, let go there.
            place(&x, &y);
            printf("move %d %d\npress\n", x, y);
            for (int steps = between(1, 6); steps > 0; steps--) {
                x += between(-60, 60);
                y += between(-40, 40);
                printf("move %d %d\n", x, y);
                if (next_number(2)) printf("wait %d\n", between(1, 5));
            }
            printf("release\n");
        } else if (roll < 590) {
            // A held button: long enough for what repeats while held.
            place(&x, &y);
            printf("move %d %d\npress\nwait %d\nrelease\n", x, y, between(5, 90));
        } else if (roll < 770) {
            printf("key %s\n", pick(keys));
        } else if (roll < 850) {
            std::string text;
            for (int n = between(1, 12); n > 0; n--) text += pick(typed);
            if (text[0] == ' ') text[0] = 'k';
            printf("type %s\n", text.c_str());
        } else if (roll < 900) {
            printf("ctrl down\n");
            for (int n = between(1, 3); n > 0; n--) {
                if (next_number(2)) {
                    printf("key %s\n", pick(keys));
                } else {
                    place(&x, &y);
                    printf("click %d %d\n", x, y);
                }
            }
            printf("ctrl up\n");
        } else if (roll < 999) {
            printf("wait %d\n", between(0, 40));
        } else if (next_number(8) != 0) {
            printf("wait %d\n", between(0, 40));
        } else if (next_number(3000) != 0) {
            printf("key Esc\n");
        } else {
            printf("close\n");
        }
    }
    return 0;
}
