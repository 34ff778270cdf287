// The text-mode console: standard output and standard input.
#include "platform/console_common.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

void console_write(const char* text) {
    size_t len = strlen(text);
    size_t size = len * 3 + 1;
    char small[1024];
    char* out = size <= sizeof small ? small : (char*)malloc(size);
    if (!out) return;
    cp437_to_utf8(text, out, size);
    fputs(out, stdout);
    fflush(stdout);
    if (out != small) free(out);
}

namespace {

int read_byte(void) {
    unsigned char c;
    ssize_t n;
    do {
        n = read(0, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

// The next byte when one comes within a moment (the rest of a key that
// the terminal sends as several bytes), else -1.
int read_byte_soon(void) {
    struct pollfd in = {0, POLLIN, 0};
    int ready;
    do {
        ready = poll(&in, 1, 50);
    } while (ready < 0 && errno == EINTR);
    return ready == 1 ? read_byte() : -1;
}

int read_utf8_key(void) {
    return read_key_from_bytes(read_byte, read_byte_soon);
}

// The terminal's own mode while a key is read in raw mode, put back on
// every way out: after the read, and from a signal that ends, stops or
// hangs up the program (the signal then does what it would have done).
struct termios saved_mode;
struct termios raw_mode;
volatile sig_atomic_t raw_on;
const int watched_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT,
                               SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGPIPE};
struct sigaction previous_actions[sizeof watched_signals / sizeof watched_signals[0]];

void on_signal(int sig);

void catch_signal(int i) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(watched_signals[i], &action, &previous_actions[i]);
}

void on_signal(int sig) {
    int saved_errno = errno;
    size_t i = 0;
    while (watched_signals[i] != sig) i++;
    if (sig == SIGCONT) {
        // Back from a stop: the shell may have reset the terminal.
        if (raw_on) tcsetattr(0, TCSANOW, &raw_mode);
        errno = saved_errno;
        return;
    }
    if (raw_on) tcsetattr(0, TCSANOW, &saved_mode);
    if (sig == SIGTSTP) {
        // Stop as usual, and read on in raw mode once continued.
        signal(SIGTSTP, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(SIGTSTP);
        catch_signal((int)i);
        if (raw_on) tcsetattr(0, TCSANOW, &raw_mode);
        errno = saved_errno;
        return;
    }
    raw_on = 0;
    // What the signal would have done without us, once this handler returns.
    sigaction(sig, &previous_actions[i], nullptr);
    raise(sig);
    errno = saved_errno;
}

void enter_raw_mode(void) {
    raw_on = 1;
    for (size_t i = 0; i < sizeof watched_signals / sizeof watched_signals[0]; i++) catch_signal((int)i);
    tcsetattr(0, TCSANOW, &raw_mode);
}

void leave_raw_mode(void) {
    tcsetattr(0, TCSANOW, &saved_mode);
    raw_on = 0;
    for (size_t i = 0; i < sizeof watched_signals / sizeof watched_signals[0]; i++)
        sigaction(watched_signals[i], &previous_actions[i], nullptr);
}

}  // namespace

int console_read_key(void) {
    fflush(stdout);
    if (!isatty(0)) return read_utf8_key();
    if (tcgetattr(0, &saved_mode) != 0) return read_utf8_key();
    raw_mode = saved_mode;
    raw_mode.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    enter_raw_mode();
    int key = read_utf8_key();
    leave_raw_mode();
    if (key == 4) key = -1;  // Ctrl+D: no key will come
    return key;
}
