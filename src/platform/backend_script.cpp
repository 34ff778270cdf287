// The headless scripted backend: no window, a virtual 60 Hz clock, and a
// script of mouse and key actions that run at frame boundaries.
//
//   move X Y      the pointer goes there (the driver's limits apply)
//   press         the button goes down
//   release       the button goes up
//   click X Y     move and press, one frame, release, one frame
//   tap X Y       move, press and release all at once (as tap-style input
//                 does: touchpads, remote desktops), one frame
//   key NAME      one keystroke: a character, or Enter, Esc, Tab, Backspace,
//                 Space, Up, Down, Left, Right, Insert, Home, End, PgUp,
//                 PgDn, Delete, F1 to F12
//   type TEXT     the characters of TEXT, one a frame
//   ctrl down     Ctrl held; `ctrl up` lets it go
//   wait N        N frames pass
//   shot FILE     the visible screen as a PNG file (takes no frame)
//   close         the window's close button
//
// Every other action takes one frame. `#` starts a comment. The clock starts
// at KORVADEN_CLOCK ("YYYY-MM-DD HH:MM:SS") and advances one frame at each
// retrace wait, and when a loop keeps polling without news (also when the
// loop says it waits only for input and the clock). When the script
// is used up while the program waits for input, or KORVADEN_FRAME_LIMIT
// frames have passed, the run ends with exit code 99. A script with a line
// that cannot be read does not run at all: each such line is told on
// standard error with its number, and the program ends with exit code 98.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/keys.h"
#include "platform/os.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_host.h"
#endif

namespace {

enum ActionKind { MOVE, PRESS, RELEASE, CLICK, TAP, KEY, TYPE, CTRL, WAIT, SHOT, CLOSE };

struct Action {
    ActionKind kind;
    int a, b;
    std::string text;  // TYPE: code page 437 characters; SHOT: host path
    int line;
};

std::vector<Action> actions;
size_t pc;
int phase;
uint32_t due;
uint32_t frame_limit = 216000;  // one hour
uint32_t exhausted_since;
long clock_days;
long clock_seconds;
std::string script_name;
bool scripted;  // false: driven by a test in the same process

const char* const default_clock = "1998-06-15 12:00:00";

bool exhausted(void) {
    return pc >= actions.size() && host_frame >= due;
}

[[noreturn]] void end_run(const char* why) {
    fprintf(stderr, "korvaden: %s (script %s, frame %u)\n", why, script_name.c_str(), host_frame);
#ifdef __EMSCRIPTEN__
    web_show_screen();
#endif
    fflush(stdout);
    exit(99);
}

void run_due_actions(void) {
    while (pc < actions.size() && host_frame >= due) {
        const Action& act = actions[pc];
        switch (act.kind) {
            case MOVE:
                host_mouse_motion(act.a, act.b);
                break;
            case PRESS:
                host_mouse_buttons(1);
                break;
            case RELEASE:
                host_mouse_buttons(0);
                break;
            case CLICK:
                if (phase == 0) {
                    host_mouse_motion(act.a, act.b);
                    host_mouse_buttons(1);
                    phase = 1;
                    due = host_frame + 1;
                    continue;
                }
                host_mouse_buttons(0);
                phase = 0;
                break;
            case TAP:
                host_mouse_motion(act.a, act.b);
                host_mouse_buttons(1);
                host_mouse_buttons(0);
                break;
            case KEY:
                host_push_key((uint8_t)act.a, (uint8_t)act.b);
                break;
            case TYPE: {
                uint8_t c = (uint8_t)act.text[(size_t)phase];
                host_push_key(scan_code_of_character(c), c);
                if ((size_t)++phase < act.text.size()) {
                    due = host_frame + 1;
                    continue;
                }
                phase = 0;
                break;
            }
            case CTRL:
                host_set_ctrl(act.a);
                break;
            case WAIT:
                due = host_frame + (uint32_t)act.a;
                pc++;
                continue;
            case SHOT:
                if (write_screenshot(act.text.c_str()) != 0) {
                    fprintf(stderr, "korvaden: cannot write %s\n", act.text.c_str());
                }
#ifdef __EMSCRIPTEN__
                web_script_shot(act.text.c_str());
#endif
                pc++;
                continue;
            case CLOSE:
                host_request_close();
                break;
        }
        due = host_frame + 1;
        pc++;
    }
    if (exhausted() && exhausted_since == 0) exhausted_since = host_frame;
}

void advance_frame(void) {
    host_frame++;
#ifdef __EMSCRIPTEN__
    web_script_frame();
#endif
    if (host_frame > frame_limit) end_run("frame limit reached");
    run_due_actions();
}

int script_open_display(void) {
    const char* env = os_getenv("KORVADEN_VIDEO");
    return env && strcmp(env, "fail") == 0 ? 1 : 0;
}

void script_close_display(void) {}

void script_pump(void) {}

void script_idle(void) {
    if (scripted && exhausted()) end_run("the script ended while the program waits for input");
    advance_frame();
}

void script_retrace(void) {
    if (scripted && exhausted() && host_frame - exhausted_since >= 600) {
        end_run("the script ended while the program waits for input");
    }
    advance_frame();
}

// A loop that waits only for input and the clock: the virtual clock takes
// one frame, as for any idle poll; the due frame is noted.
void script_wait_input(uint32_t due) {
    headless_waits.input_due = due;
    headless_waits.input_waits++;
    script_idle();
}

// A paced loop takes one frame a pass here as ever; the due frame is noted.
void script_retrace_until(uint32_t due) {
    headless_waits.retrace_due = due;
    script_retrace();
}

// The virtual clock shows another second every 60 frames.
uint32_t script_next_second(void) {
    return (host_frame / 60 + 1) * 60;
}

void script_pointer_moved(int, int) {}

void script_clock(int* dow, int* day, int* month, int* year, int* h, int* m, int* s) {
    long total = clock_seconds + host_frame / 60;
    long days = clock_days + total / 86400;
    long secs = total % 86400;
    civil_from_days(days, year, month, day);
    *dow = (int)(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    *h = (int)(secs / 3600);
    *m = (int)(secs / 60 % 60);
    *s = (int)(secs % 60);
}

void script_quit(void) {}

int parse_clock(const char* text) {
    int y, mo, d, h, mi, s;
    char tail;
    if (sscanf(text, "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return 1;
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 ||
        mi < 0 || mi > 59 || s < 0 || s > 59) {
        return 1;
    }
    clock_days = days_from_civil(y, mo, d);
    clock_seconds = h * 3600L + mi * 60L + s;
    return 0;
}

bool same_word(const std::string& a, const char* b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    }
    return true;
}

// Scan and character code of a key name; false when unknown.
bool parse_key(const std::string& name, int* scan, int* character) {
    static const struct { const char* name; int scan; int character; } named[] = {
        {"Enter", 0x1C, 13}, {"Esc", 0x01, 27}, {"Tab", 0x0F, 9}, {"Backspace", 0x0E, 8},
        {"Space", 0x39, 32}, {"Up", SCAN_UP, 0}, {"Down", SCAN_DOWN, 0}, {"Left", SCAN_LEFT, 0},
        {"Right", SCAN_RIGHT, 0}, {"Insert", SCAN_INSERT, 0}, {"Home", SCAN_HOME, 0},
        {"End", SCAN_END, 0}, {"PgUp", SCAN_PGUP, 0}, {"PgDn", SCAN_PGDN, 0},
        {"Delete", SCAN_DELETE, 0}, {"F11", SCAN_F11, 0}, {"F12", SCAN_F12, 0},
    };
    for (const auto& k : named) {
        if (same_word(name, k.name)) {
            *scan = k.scan;
            *character = k.character;
            return true;
        }
    }
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int n = atoi(name.c_str() + 1);
        if (n >= 1 && n <= 10 && name.size() == (n >= 10 ? 3u : 2u)) {
            *scan = SCAN_F1 + n - 1;
            *character = 0;
            return true;
        }
    }
    char one[8];
    if (utf8_to_cp437(name.c_str(), one, sizeof one, 0) == 0 && strlen(one) == 1 &&
        (uint8_t)one[0] >= 32) {
        *character = (uint8_t)one[0];
        *scan = scan_code_of_character((uint8_t)one[0]);
        return true;
    }
    return false;
}

bool parse_int(const std::string& s, int* v) {
    if (s.empty()) return false;
    char* end;
    long n = strtol(s.c_str(), &end, 10);
    if (*end || n < -32768 || n > 2000000) return false;
    *v = (int)n;
    return true;
}

bool valid_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9 || (extra && c < 0xC2) || i + extra >= text.size() + (extra ? 0 : 1)) return false;
        for (size_t k = 1; k <= extra; k++)
            if (((unsigned char)text[i + k] & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// A line as it can be shown on one line of a terminal: controls (and all
// bytes above 127 when the line is no UTF-8 text) written as \xNN, and a
// long line cut.
std::string shown(const std::string& text) {
    bool utf8 = valid_utf8(text);
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= 100) {
            out += "...";
            break;
        }
        if (c < 32 || c == 127 || c == '"' || c == '\\' || (c >= 128 && !utf8)) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out.push_back((char)c);
        }
    }
    return out;
}

// The words of a text, split at blanks.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        size_t j = text.find_first_of(" \t", i);
        if (j == std::string::npos) j = text.size();
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return words;
}

// Reads one line of a script: false for a blank line or a comment;
// otherwise true, with the action in *act, or *why set to what is wrong.
bool parse_line(std::string text, Action* act, const char** why) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') return false;
    if (text.find('\0') != std::string::npos) {
        *why = "a NUL byte in the line";
        return true;
    }
    text = text.substr(start);
    size_t sp = text.find_first_of(" \t");
    std::string verb = text.substr(0, sp);
    size_t rest_at = sp == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", sp);
    std::string rest = rest_at == std::string::npos ? "" : text.substr(rest_at);
    // Arguments other than TYPE's text end at a comment.
    std::string args = rest;
    if (!same_word(verb, "type")) {
        size_t hash = args.find('#');
        if (hash != std::string::npos) args = args.substr(0, hash);
    }
    std::vector<std::string> words = split_words(args);
    if (same_word(verb, "move") || same_word(verb, "click") || same_word(verb, "tap")) {
        act->kind = same_word(verb, "move") ? MOVE : same_word(verb, "click") ? CLICK : TAP;
        if (words.size() != 2 || !parse_int(words[0], &act->a) || !parse_int(words[1], &act->b))
            *why = act->kind == MOVE ? "move takes two whole numbers, X and Y"
                   : act->kind == CLICK ? "click takes two whole numbers, X and Y"
                                        : "tap takes two whole numbers, X and Y";
    } else if (same_word(verb, "press") || same_word(verb, "release") || same_word(verb, "close")) {
        act->kind = same_word(verb, "press") ? PRESS : same_word(verb, "release") ? RELEASE : CLOSE;
        if (!words.empty()) *why = "press, release and close take nothing after them";
    } else if (same_word(verb, "key")) {
        act->kind = KEY;
        if (words.size() != 1 || !parse_key(words[0], &act->a, &act->b))
            *why = "key takes one key: a character, or Enter, Esc, Tab, Space, an arrow, F1 to F12 ...";
    } else if (same_word(verb, "type")) {
        act->kind = TYPE;
        std::vector<char> converted(rest.size() + 1);
        if (rest.empty()) {
            *why = "type takes the characters to type";
        } else if (utf8_to_cp437(rest.c_str(), converted.data(), converted.size(), 0) != 0 ||
                   strlen(converted.data()) == 0) {
            *why = "type takes characters of code page 437, in UTF-8";
        } else {
            act->text = converted.data();
        }
    } else if (same_word(verb, "ctrl")) {
        act->kind = CTRL;
        if (words.size() != 1 || !(same_word(words[0], "down") || same_word(words[0], "up")))
            *why = "ctrl takes down or up";
        else
            act->a = same_word(words[0], "down");
    } else if (same_word(verb, "wait")) {
        act->kind = WAIT;
        if (words.size() != 1 || !parse_int(words[0], &act->a) || act->a < 0)
            *why = "wait takes a number of frames, 0 or more";
    } else if (same_word(verb, "shot")) {
        act->kind = SHOT;
        if (words.size() != 1)
            *why = "shot takes one file name";
        else
            act->text = os_absolute_path(words[0]);
    } else {
        *why = "no such action (move, click, tap, press, release, key, type, ctrl, wait, shot, close)";
    }
    return true;
}

}  // namespace

const HostBackend script_backend = {
    "script", script_open_display, script_close_display, script_pump, script_idle,
    script_retrace, script_pointer_moved, script_clock, script_quit,
    script_wait_input, script_retrace_until, script_next_second,
};

HeadlessWaits headless_waits;

void use_headless_backend(void) {
    host = &script_backend;
    scripted = false;
    parse_clock(default_clock);
}

int load_script(const char* path) {
    scripted = true;
    script_name = path;
    const char* clock = os_getenv("KORVADEN_CLOCK");
    if (parse_clock(clock && *clock ? clock : default_clock) != 0) {
        fprintf(stderr, "korvaden: KORVADEN_CLOCK must read YYYY-MM-DD HH:MM:SS, not \"%s\"\n", clock);
        return 1;
    }
    if (const char* limit = os_getenv("KORVADEN_FRAME_LIMIT")) {
        int n;
        if (!parse_int(limit, &n) || n < 1) {
            fprintf(stderr, "korvaden: KORVADEN_FRAME_LIMIT must be a number of frames\n");
            return 1;
        }
        frame_limit = (uint32_t)n;
    }
    FILE* f = os_fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "korvaden: cannot read the script %s\n", path);
        return 1;
    }
    int line = 0;
    int bad = 0;
    std::string text;
    for (int c = 0; c != EOF;) {
        // A line of any length, with whatever bytes it holds.
        text.clear();
        while ((c = fgetc(f)) != EOF && c != '\n') text.push_back((char)c);
        if (c == EOF && text.empty()) break;
        line++;
        const char* why = nullptr;
        Action act{MOVE, 0, 0, "", line};
        if (!parse_line(text, &act, &why)) continue;
        if (why) {
            fprintf(stderr, "korvaden: script %s line %d: %s: \"%s\"\n", path, line, why, shown(text).c_str());
            bad = 1;
            continue;
        }
        actions.push_back(act);
    }
    fclose(f);
    return bad;
}

void forget_script(void) {
    actions.clear();
    actions.shrink_to_fit();
    pc = 0;
    phase = 0;
    due = 0;
}
