/* present_probe: the time from a pointer move or a press to the changed
 * picture on the screen of an X server (e.g. Xvfb), in milliseconds.
 *
 *   present_probe move AX AY BX BY WX WY ROUNDS
 *   present_probe press AX AY BX BY WX WY ROUNDS
 *
 * Root-window coordinates. Each round: the pointer rests at A for 1.2 s
 * (the program falls idle), then it moves to B ("move"), or it moves to B,
 * rests 1.2 s and the left button goes down ("press"); from that moment the
 * 16 x 16 block at W is read every 0.2 ms until it differs from what it was
 * before. A press is let go outside the block's button, at A. Prints one
 * line per round and then the median, minimum and maximum.
 *
 * Built by bench/window_cpu.sh with the X11 headers alone; the fake button
 * comes from libXtst, whose one call is declared here. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

extern int XTestFakeButtonEvent(Display* display, unsigned int button, Bool is_press, unsigned long delay);

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void grab(Display* d, int x, int y, unsigned long out[256]) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 16, 16, AllPlanes, ZPixmap);
    for (int i = 0; i < 256; i++) out[i] = image ? XGetPixel(image, i % 16, i / 16) : 0;
    if (image) XDestroyImage(image);
}

static int compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    if (argc != 9) {
        fprintf(stderr, "usage: present_probe move|press AX AY BX BY WX WY ROUNDS\n");
        return 2;
    }
    int press = strcmp(argv[1], "press") == 0;
    int ax = atoi(argv[2]), ay = atoi(argv[3]), bx = atoi(argv[4]), by = atoi(argv[5]);
    int wx = atoi(argv[6]), wy = atoi(argv[7]), rounds = atoi(argv[8]);
    Display* d = XOpenDisplay(NULL);
    if (!d || rounds < 1 || rounds > 100) return 1;
    Window root = DefaultRootWindow(d);
    double times[100];
    for (int r = 0; r < rounds; r++) {
        XWarpPointer(d, None, root, 0, 0, 0, 0, ax, ay);
        XSync(d, False);
        usleep(1200000);
        if (press) {
            XWarpPointer(d, None, root, 0, 0, 0, 0, bx, by);
            XSync(d, False);
            usleep(1200000);
        }
        unsigned long before[256], after[256];
        grab(d, wx, wy, before);
        double start = now_ms();
        if (press) {
            XTestFakeButtonEvent(d, 1, True, 0);
        } else {
            XWarpPointer(d, None, root, 0, 0, 0, 0, bx, by);
        }
        XSync(d, False);
        double end = start + 2000;
        do {
            grab(d, wx, wy, after);
            if (memcmp(before, after, sizeof before) != 0) break;
            usleep(200);
        } while (now_ms() < end);
        times[r] = now_ms() - start;
        printf("  round %d: %.1f ms\n", r + 1, times[r]);
        if (press) {
            XWarpPointer(d, None, root, 0, 0, 0, 0, ax, ay);
            XSync(d, False);
            usleep(100000);
            XTestFakeButtonEvent(d, 1, False, 0);
            XSync(d, False);
        }
    }
    qsort(times, (size_t)rounds, sizeof times[0], compare);
    printf("%.1f %.1f %.1f\n", times[(rounds - 1) / 2], times[0], times[rounds - 1]);
    XCloseDisplay(d);
    return 0;
}
