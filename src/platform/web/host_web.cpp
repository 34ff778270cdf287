// The page's side of the host layer in the browser: the settings of a run,
// the wait for input, and the picture of a scripted run.
#include "platform/web/web_host.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "platform/host.h"

extern "C" void kor_bind_canvas(void);

namespace {

// The page gives its settings as an object of names and texts; each pair
// comes as "NAME=value" texts, one after another, for setenv.
EM_JS(char*, kor_take_env, (void), {
    const env = Module["korEnv"] || {};
    let text = "";
    for (const name of Object.keys(env)) {
        const value = String(env[name]);
        if (/^[A-Z_][A-Z0-9_]*$/.test(name) && value.indexOf(String.fromCharCode(10)) < 0) text += name + "=" + value + String.fromCharCode(10);
    }
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

// Any input to the page ends a wait, a moment after the handlers of SDL
// have queued it. The window sees every such event on its way to the
// canvas (focus and blur, which do not bubble, too).
EM_JS(void, kor_watch_input, (void), {
    const wake = function() {
        if (Module["korWake"]) Module["korWake"]();
    };
    const kinds = [ "mousedown", "mouseup", "mousemove", "wheel", "keydown", "keyup", "touchstart", "touchmove",
                    "touchend", "touchcancel", "focus", "blur" ];
    for (const kind of kinds) window.addEventListener(kind, wake, {passive : true, capture : true});
    window.addEventListener("resize", wake);
    document.addEventListener("visibilitychange", wake);
});

EM_ASYNC_JS(void, kor_wait, (int ms), {
    await new Promise(function(resolve) {
        let done = false;
        let timer = 0;
        const finish = function() {
            if (done) return;
            done = true;
            clearTimeout(timer);
            Module["korWake"] = null;
            resolve();
        };
        timer = setTimeout(finish, ms);
        Module["korWake"] = function() { setTimeout(finish, 0); };
    });
});

EM_JS(void, kor_put_picture, (const uint8_t* rgba, int width, int height), {
    const canvas = Module["canvas"];
    if (!canvas) return;
    if (canvas.width != width) canvas.width = width;
    if (canvas.height != height) canvas.height = height;
    const context = canvas.getContext("2d");
    if (!context) return;
    const bytes = new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4));
    context.putImageData(new ImageData(bytes, width, height), 0, 0);
});

EM_JS(void, kor_tell_shot, (const char* path), {
    if (Module["korShot"]) Module["korShot"](UTF8ToString(path));
});

uint32_t frames_since_turn;

}  // namespace

void web_start(void) {
    char* env = kor_take_env();
    for (char* line = env; line && *line;) {
        char* end = strchr(line, '\n');
        if (!end) break;
        *end = 0;
        char* equals = strchr(line, '=');
        if (equals) {
            *equals = 0;
            setenv(line, equals + 1, 1);
        }
        line = end + 1;
    }
    free(env);
    kor_bind_canvas();
    kor_watch_input();
}

void web_wait_for_input(int ms) {
    kor_wait(ms < 0 ? 0 : ms);
}

void web_show_screen(void) {
    static uint32_t rgba[VGA_WIDTH * VGA_VISIBLE_ROWS];
    // The canvas takes red, green, blue and alpha bytes in that order: on
    // this little-endian machine the pixel value 0xAABBGGRR.
    uint32_t colours[16];
    for (int i = 0; i < 16; i++) {
        uint8_t rgb[3];
        dac_colour(i, rgb);
        colours[i] = 0xFF000000u | (uint32_t)rgb[2] << 16 | (uint32_t)rgb[1] << 8 | rgb[0];
    }
    expand_screen_argb(rgba, VGA_WIDTH, colours);
    kor_put_picture((const uint8_t*)rgba, VGA_WIDTH, VGA_VISIBLE_ROWS);
}

// A scripted run goes at full speed; every 30 frames (half a second of the
// virtual clock) the page gets its turn and the canvas the picture, so the
// page neither stalls nor stays black.
void web_script_frame(void) {
    if (++frames_since_turn < 30) return;
    frames_since_turn = 0;
    web_show_screen();
    emscripten_sleep(0);
}

void web_script_shot(const char* host_path) {
    web_show_screen();
    kor_tell_shot(host_path);
}
