// The console in the browser: the program's text goes to the page's
// console panel as it is written (a prompt shows before its line ends),
// and a key comes from the panel's input line.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

EM_JS(void, kor_console_text, (const char* text), {
    const s = UTF8ToString(text);
    if (Module["korConsoleText"]) Module["korConsoleText"](s);
    else if (Module["print"]) Module["print"](s.endsWith(String.fromCharCode(10)) ? s.slice(0, -1) : s);
});

// The next key typed into the page's console, as a code page 437 character
// code or one of the keys the console tells (13 Enter, 27 Esc, 8
// Backspace); -1 when no key can come (no console on the page).
EM_ASYNC_JS(int, kor_console_key, (void), {
    if (!Module["korConsoleKey"]) return -1;
    const key = await Module["korConsoleKey"]();
    return typeof key == "number" ? key : -1;
});

}  // namespace

void console_write(const char* text) {
    size_t size = strlen(text) * 3 + 1;
    char small[1024];
    char* out = size <= sizeof small ? small : (char*)malloc(size);
    if (!out) return;
    cp437_to_utf8(text, out, size);
    kor_console_text(out);
    if (out != small) free(out);
}

int console_read_key(void) {
    int key = kor_console_key();
    if (key > 255 || key < -1) return -1;
    return key;
}
