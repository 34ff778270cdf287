// The program and the machine it runs on: no display at all, scripts with
// lines that cannot be read, the terminal it waits on (its mode after a
// signal, keys that come as escape sequences), options outside a game
// directory.
#include "e2e_util.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";

class Host : public GameDir {
protected:
    // Runs the program with no script: the SDL backend, as a user starts it.
    RunResult run_plain(const std::vector<std::string>& args, const std::string& env_prefix) {
        std::string command = "env -u KORVADEN_SCRIPT " + env_prefix + " " + program_command();
        for (const std::string& a : args) command += " '" + a + "'";
        return run_shell(command + " < /dev/null");
    }
};

// With no display, SDL would fall back to a driver that draws into memory:
// a window nobody sees, waiting for input that never comes. The program's
// message is all there is to read: nothing of the window system's own
// libraries (libwayland complains of a missing XDG_RUNTIME_DIR).
TEST_F(Host, WithoutADisplayTheProgramEndsAtOnceWithCode3) {
    add_slot(1, "First", 1, 2, 1999, 3, 4);
    add_config(EN);
    fs::create_directory(dir / "runtime");
    const std::string no_desktop = "-u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u SDL_VIDEODRIVER ";
    for (const std::string& runtime : {std::string("-u XDG_RUNTIME_DIR"), std::string("XDG_RUNTIME_DIR=runtime"),
                                       "XDG_RUNTIME_DIR=" + (dir / "runtime").string()}) {
        SCOPED_TRACE(runtime);
        RunResult r = run_plain({"/LOAD", "1"}, no_desktop + runtime + " timeout 30");
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.out, "\n" + message(EN, 6) + "\n");
        EXPECT_EQ(r.err, "");
    }
    // A driver without a screen that the user names is taken: the program
    // runs until it is told to stop (SDL turns SIGTERM into a close).
    SKIP_FOR_WINDOWS("no signal tells a Windows program to close");
    RunResult r = run_plain({"/LOAD", "1"}, "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen timeout --preserve-status 4");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing(EN));
}

// Every line that cannot be read is told on standard error with its
// number, and the script does not run: exit code 98.
TEST_F(Host, ScriptLinesThatCannotBeReadAreToldByNumber) {
    const std::string lines[] = {
        "type", "type   ", "type \t ", "key", "key   ", "key Enter Esc", "key Nope", "move 1", "move 1 x",
        "move 99999999999 1", "click 1 2 3", "wait", "wait -1", "wait 1e3", "ctrl sideways", "ctrl",
        "shot", "shot a b", "press now", "tap 5", "frobnicate 1", std::string("move 1 2\0", 9), "\x01\x02\xFF\xFE",
        "type \xFF\xFE", "\xEF\xBB\xBFmove 1 2",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        RunResult r = run({}, "# a comment\nwait 1\n" + line + "\nkey Esc");
        EXPECT_EQ(r.code, 98);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("korvaden: script script.txt line 3: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Several at once: one line each.
    RunResult r = run({}, "type\nwait 1\nkey\nkey Esc\nmove");
    EXPECT_EQ(r.code, 98);
    EXPECT_NE(r.err.find(" line 1: "), std::string::npos);
    EXPECT_NE(r.err.find(" line 3: "), std::string::npos);
    EXPECT_NE(r.err.find(" line 5: "), std::string::npos);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
}

TEST_F(Host, ScriptOfAnyBytesIsReadWithoutAFault) {
    uint32_t state = 12345;
    for (int round = 0; round < 8; round++) {
        std::string script;
        size_t length = 1 + round * 3000;
        for (size_t i = 0; i < length; i++) {
            state = state * 1103515245u + 12345u;
            script.push_back((char)(state >> 16));
        }
        if (round == 7) script = std::string(100000, 'x');  // one very long line
        write_text(dir / "bytes.txt", script);
        std::string command = "cd '" + dir.string() + "' && KORVADEN_SCRIPT=bytes.txt timeout 30 " +
                              program_command() + " < /dev/null > /dev/null 2> stderr.txt";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
        EXPECT_EQ(WEXITSTATUS(status), 98) << "round " << round;
        std::string err = read_text(dir / "stderr.txt");
        EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos);
        EXPECT_EQ(err.find("runtime error"), std::string::npos);
        EXPECT_NE(err.find(" line 1: "), std::string::npos) << err.substr(0, 300);
    }
}

TEST_F(Host, HelpAndVersionAnswerOutsideAGameDirectory) {
    fs::path empty = dir / "empty";
    fs::create_directory(empty);
    for (const char* word : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(word);
        std::string command = "cd '" + empty.string() + "' && " + program_command() + " " + word + " < /dev/null > out.txt";
        int status = std::system(command.c_str());
        std::string out = console_text(read_text(empty / "out.txt"));
        if (std::string(word) == "--version") {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(out, "KORVADEN version 2.30\n");
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_NE(out.find("KORVADEN [/LOAD game_num] [/LANGUAGE language]"), std::string::npos);
        }
        fs::remove(empty / "out.txt");
        EXPECT_TRUE(fs::is_empty(empty));
    }
}

TEST_F(Host, LoadWithoutItsNumberWaitsWithThePressAKeyLine) {
    add_config(EN);
    RunResult r = run({"/LOAD"}, "wait 2\nkey Esc", "k");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.rfind("\n" + message(EN, 281) + "\n" + message(EN, 439) + "\n", 0), 0u) << r.out;
}

// Taps, as touchpads and remote desktops send them (press and release at
// once), reach the screens and the close box alike.
TEST_F(Host, TapsReachTheScreensAndTheCloseBox) {
    add_slot(1, "First", 1, 2, 1999, 3, 4);
    add_config(EN);
    // The quit button, then yes.
    RunResult r = run({"/LOAD", "1"}, "wait 5\ntap 464 180\nwait 5\ntap 275 230\nwait 5");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, closing(EN));
    // The quit button, no, then the close box.
    r = run({"/LOAD", "1"}, "wait 5\ntap 464 180\nwait 5\ntap 365 230\nwait 5\ntap 110 110\nwait 5");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing(EN));
    // A tap that comes while the main screen is being shown, before its
    // loop's first read.
    r = run({"/LOAD", "1"}, "tap 464 180\nwait 5\ntap 275 230\nwait 5");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, closing(EN));
}

// --- the terminal ------------------------------------------------------------

// The program under a pseudo-terminal, as in a terminal window.
struct Terminal {
    int master = -1;
    pid_t child = -1;
    std::string seen;

    void start(const fs::path& dir, const std::vector<std::string>& args) {
        child = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (chdir(dir.c_str()) != 0) _exit(120);
            setenv("KORVADEN_SCRIPT", "script.txt", 1);
            std::vector<char*> argv{(char*)"korvaden"};
            for (const std::string& a : args) argv.push_back((char*)a.c_str());
            argv.push_back(nullptr);
            execv(KOR_PROGRAM, argv.data());
            _exit(121);
        }
    }
    // Reads what the program prints until `text` has come (or 20 s passed).
    bool wait_for(const std::string& text, size_t count = 1) {
        for (int i = 0; i < 2000; i++) {
            size_t found = 0;
            for (size_t p = seen.find(text); p != std::string::npos; p = seen.find(text, p + 1)) found++;
            if (found >= count) return true;
            struct pollfd in = {master, POLLIN, 0};
            if (poll(&in, 1, 10) == 1) {
                char buffer[512];
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) return false;
                seen.append(buffer, (size_t)n);
            }
        }
        return false;
    }
    // The terminal waits in raw mode: no echo, no line editing.
    bool raw() {
        struct termios t;
        return tcgetattr(master, &t) == 0 && !(t.c_lflag & ECHO) && !(t.c_lflag & ICANON);
    }
    bool wait_raw() {
        for (int i = 0; i < 2000 && !raw(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return raw();
    }
    void send(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
    // Waits for the program to end (at most 20 s), reading what it prints;
    // its status, or -1 when it had to be killed. Once the program has
    // closed the terminal the master reads nothing more at once, but the
    // program can be reaped only when its exit is complete: a moment later.
    int finish() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) return status;
            char buffer[512];
            struct pollfd in = {master, POLLIN, 0};
            ssize_t n = poll(&in, 1, 10) == 1 ? read(master, buffer, sizeof buffer) : 0;
            if (n > 0) {
                seen.append(buffer, (size_t)n);
            } else if (n < 0 || (in.revents & POLLHUP)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    ~Terminal() {
        if (master >= 0) close(master);
    }
};

// A signal while the program waits for a key leaves the terminal as it was
// before: echo and line editing back. The signal still does its work.
TEST_F(Host, TerminalModeComesBackWhenASignalEndsTheWait) {
    SKIP_FOR_WINDOWS("a pseudo-terminal is no Windows console");
    add_config(EN);
    write_text(dir / "script.txt", "key Esc\n");
    struct Case {
        const char* what;
        const char* keys;  // typed on the terminal, or null
        int signal;        // sent, or the one the keys make
    };
    const Case cases[] = {
        {"Ctrl+C", "\x03", SIGINT}, {"Ctrl+\\", "\x1c", SIGQUIT}, {"kill", nullptr, SIGTERM},
        {"hang-up", nullptr, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terminal t;
        t.start(dir, {"/LOAD", "11"});
        ASSERT_TRUE(t.wait_for(message(EN, 439))) << t.seen;
        ASSERT_TRUE(t.wait_raw());
        if (c.keys) {
            t.send(c.keys);
        } else {
            kill(t.child, c.signal);
        }
        int status = t.finish();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        struct termios mode;
        ASSERT_EQ(tcgetattr(t.master, &mode), 0);
        EXPECT_TRUE(mode.c_lflag & ECHO);
        EXPECT_TRUE(mode.c_lflag & ICANON);
    }
}

// An arrow key as the "any key" is taken whole: the next wait waits, and
// nothing of the key is left over.
TEST_F(Host, ArrowKeyAtAWaitIsReadWhole) {
    SKIP_FOR_WINDOWS("a pseudo-terminal is no Windows console");
    add_config(EN);
    write_text(dir / "script.txt", "key Esc\n");
    Terminal t;
    t.start(dir, {"/LOAD", "11", "/LOAD", "12"});
    const std::string wait_line = message(EN, 439);
    ASSERT_TRUE(t.wait_for(wait_line)) << t.seen;
    ASSERT_TRUE(t.wait_raw());
    // The terminal's own end, held open by the test too, so that what the
    // program left unread stays there to be counted after it has ended.
    int terminal = open(ptsname(t.master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    t.send("\x1b[A");
    ASSERT_TRUE(t.wait_for(wait_line, 2)) << t.seen;
    // Both waits have printed and the second one reads.
    ASSERT_TRUE(t.wait_raw());
    t.send("\x1bOB");  // the Down arrow as some terminals send it
    int status = t.finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    struct termios mode;
    ASSERT_EQ(tcgetattr(t.master, &mode), 0);
    EXPECT_TRUE(mode.c_lflag & ECHO);
    // Every byte of both keys was read: had the second wait taken the rest
    // of the first key, the Down arrow would be left over. (Bytes are
    // counted whole lines or not at all in line mode.)
    mode.c_lflag &= ~(tcflag_t)ICANON;
    ASSERT_EQ(tcsetattr(t.master, TCSANOW, &mode), 0);
    int unread = -1;
    ASSERT_EQ(ioctl(terminal, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0) << "the second wait took the rest of the arrow key";
    close(terminal);
}

}  // namespace
