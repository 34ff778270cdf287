// The real program in a real window: each test starts an X server of its
// own (Xvfb, on a display it picks itself), the program on the SDL backend
// in it, and works the window the way a window system does, with xdotool's
// pointer moves and clicks, the close button's message of the window
// manager, and captures of the window (xwd) set against the headless
// backend's screenshot of the same screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "e2e_soldier_util.h"
#include "e2e_stores_game.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

const std::string EN = "ENGLISH.MSG";
enum { SCREEN_W = 640, SCREEN_H = 480, TOP_BAR = 22 };

bool have_tool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// NAME=value in what `xdotool ... --shell` prints; -1 when missing.
int shell_value(const std::string& text, const std::string& name) {
    size_t at = text.find(name + "=");
    return at == std::string::npos ? -1 : atoi(text.c_str() + at + name.size() + 1);
}

// An RGB picture: a window capture or a screenshot.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[(size_t)y * width + x]; }
};

// A binary PPM (P6) with a maximum of 255, as pamdepth writes it.
Picture read_ppm(const fs::path& path) {
    Picture p;
    Bytes b = read_bytes(path);
    size_t at = 0;
    auto number = [&]() {
        while (at < b.size() && (isspace(b[at]) || b[at] == '#')) {
            if (b[at] == '#') {
                while (at < b.size() && b[at] != '\n') at++;
            } else {
                at++;
            }
        }
        int v = 0;
        while (at < b.size() && isdigit(b[at])) v = v * 10 + (b[at++] - '0');
        return v;
    };
    if (b.size() < 2 || b[0] != 'P' || b[1] != '6') return p;
    at = 2;
    int w = number(), h = number(), max = number();
    at++;
    if (max != 255 || w <= 0 || h <= 0 || b.size() < at + (size_t)w * h * 3) return p;
    p.width = w;
    p.height = h;
    p.rgb.resize((size_t)w * h);
    for (size_t i = 0; i < p.rgb.size(); i++, at += 3) p.rgb[i] = (uint32_t)b[at] << 16 | b[at + 1] << 8 | b[at + 2];
    return p;
}

Picture read_png(const fs::path& path) {
    Picture p;
    uint8_t* rgb = nullptr;
    if (read_png_rgb(path.c_str(), &p.width, &p.height, &rgb) != 0) return p;
    p.rgb.resize((size_t)p.width * p.height);
    for (size_t i = 0; i < p.rgb.size(); i++) {
        p.rgb[i] = (uint32_t)rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    }
    free(rgb);
    return p;
}

// Where the 640 x 480 picture lies in a window of w x h pixels: as wide as
// the window unless that makes it too tall, 4:3, in the middle.
struct Placement {
    int left, top, width, height;
    explicit Placement(int w, int h) {
        width = w;
        height = w * SCREEN_H / SCREEN_W;
        if (height > h) {
            height = h;
            width = h * SCREEN_W / SCREEN_H;
        }
        left = (w - width) / 2;
        top = (h - height) / 2;
    }
    // The screen pixel that window pixel d shows (-1 or 640/480 outside).
    int screen_x(int d) const { return d < left ? -1 : (d - left) * SCREEN_W / width; }
    int screen_y(int d) const { return d < top ? -1 : (d - top) * SCREEN_H / height; }
    // The first and the last window pixel that show screen pixel s.
    int first_x(int s) const { return left + (s * width + SCREEN_W - 1) / SCREEN_W; }
    int first_y(int s) const { return top + (s * height + SCREEN_H - 1) / SCREEN_H; }
    int last_x(int s) const { return first_x(s + 1) - 1; }
    int last_y(int s) const { return first_y(s + 1) - 1; }
};

bool send_close_message(const std::string& display, unsigned long window);
bool server_answers(const std::string& display);
bool bind_keys(const std::string& display, const std::vector<std::string>& keysyms);

class RealWindow : public HandMadeGame {
protected:
    pid_t xvfb = -1, program_pid = -1;
    std::string display;
    std::string window_id;

    Bytes soldiers;  // two soldiers, then an empty record

    void SetUp() override {
        HandMadeGame::SetUp();
        for (const SoldierRecord& r : {SoldierRecord(0).name("Anna Berg").status(2, 0).attr(42, 30, 12),
                                       SoldierRecord(1).name("Bruno Costa").status(0xFF, 4), SoldierRecord(2).name("")}) {
            soldiers.insert(soldiers.end(), r.b, r.b + 68);
        }
        write_bytes(game_file(1, "SOLDIER.DAT"), soldiers);
        snapshot();
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwdtopnm", "pamcut", "pamdepth"}) {
            ASSERT_TRUE(have_tool(tool)) << tool << " is not installed: the window tests need Xvfb, xdotool, "
                                                    "x11-apps and netpbm (make's package check installs them)";
        }
        start_server();
    }

    void TearDown() override {
        stop(program_pid);
        stop(xvfb);
        if (!HasFailure()) fs::remove(server_log());
        HandMadeGame::TearDown();
    }

    // Ends a process of the test's: asked first, killed after a second.
    static void stop(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        auto deadline = Clock::now() + std::chrono::seconds(1);
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = -1;
    }

    // Xvfb picks a free display itself and writes its number when it is
    // ready for clients.
    void start_server() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb = fork();
        ASSERT_GE(xvfb, 0);
        if (xvfb == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            int log = open(server_log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(null, 0);
            dup2(log, 1);
            dup2(log, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The number comes in two writes, the digits and then a newline:
        // the pipe stays open until both are read.
        std::string text;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p = {fds[0], POLLIN, 0};
            char buffer[16];
            ssize_t n = poll(&p, 1, 100) == 1 ? read(fds[0], buffer, sizeof buffer) : 0;
            if (n < 0 || (n == 0 && (p.revents & POLLHUP))) break;
            text.append(buffer, (size_t)std::max<ssize_t>(n, 0));
        }
        close(fds[0]);
        ASSERT_NE(text.find('\n'), std::string::npos) << "Xvfb did not start within 10 seconds: " << read_text(server_log());
        display = ":" + std::to_string(atoi(text.c_str()));
        ASSERT_TRUE(server_answers(display)) << "Xvfb on " << display << " does not answer: " << read_text(server_log());
    }

    // What Xvfb says, beside the game directory.
    std::string server_log() const { return dir.string() + "-xvfb.log"; }

    // Starts the program on the SDL backend in the game directory and
    // waits for its window.
    void start(const std::vector<std::string>& args = {"/LOAD", "1"}) {
        program_pid = fork();
        ASSERT_GE(program_pid, 0);
        if (program_pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("DISPLAY", display.c_str(), 1);
            unsetenv("KORVADEN_SCRIPT");
            unsetenv("KORVADEN_CLOCK");
            unsetenv("SDL_VIDEODRIVER");
            int in = open("/dev/null", O_RDONLY);
            int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            // The Windows program runs under Wine, in a prefix of this display's.
            std::vector<std::string> words;
            if (is_windows_program(program)) words.push_back(KOR_SOURCE_DIR "/windows/wine-run.sh");
            words.push_back(program);
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        geometry.clear();
        window_id = xdotool("search --sync --onlyvisible --name '^KORVADEN$'");
        if (size_t nl = window_id.find('\n'); nl != std::string::npos) window_id.resize(nl);
        ASSERT_FALSE(window_id.empty()) << "no window on " << display << " within 10 seconds; "
                                         << read_text(dir / "stderr.txt");
    }

    // Waits for the program to end (at most 10 seconds): its exit code, or
    // -1 when it had to be killed.
    RunResult finish() {
        RunResult r;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(program_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "the program did not end within 10 seconds";
                stop(program_pid);
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        program_pid = -1;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = console_text(read_text(dir / "stdout.txt"));
        r.err = console_text(read_text(dir / "stderr.txt"));
        fs::remove(dir / "stdout.txt");
        fs::remove(dir / "stderr.txt");
        return r;
    }

    // Runs xdotool on the display (bounded in time); what it printed.
    std::string xdotool(const std::string& command) {
        std::string line = "DISPLAY=" + display + " timeout 10 xdotool " + command + " 2>/dev/null";
        std::string out;
        if (FILE* f = popen(line.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, f)) out += buffer;
            pclose(f);
        }
        return out;
    }

    // The window's place and size as xdotool tells them, asked again only
    // after the test resized it.
    std::string geometry;
    const std::string& window_geometry(bool ask = false) {
        if (ask || geometry.empty()) geometry = xdotool("getwindowgeometry --shell " + window_id);
        return geometry;
    }

    // The window's size in pixels.
    std::pair<int, int> window_size(bool ask = false) {
        const std::string& g = window_geometry(ask);
        return {shell_value(g, "WIDTH"), shell_value(g, "HEIGHT")};
    }

    Placement placement() {
        auto [w, h] = window_size();
        return Placement(w, h);
    }

    // Moves the pointer to window pixel (x, y), then clicks there when
    // asked: a press and a release at once, as a quick tap gives them.
    void pointer_to(int x, int y, bool click = false) {
        xdotool("mousemove --window " + window_id + " " + std::to_string(x) + " " + std::to_string(y) +
                (click ? " click 1" : ""));
    }

    // The pointer to the middle of screen pixel (x, y), and a click there
    // when asked.
    void point(int x, int y, bool click = false) {
        Placement p = placement();
        pointer_to((p.first_x(x) + p.last_x(x)) / 2, (p.first_y(y) + p.last_y(y)) / 2, click);
    }

    // A tap on screen pixel (x, y) that must change what the window shows.
    // The program takes its input once a tick: the next tap waits until the
    // window shows this one came in (a screen that opens takes a while), so
    // that a slow machine does not fold two taps into one read.
    void tap(int x, int y) {
        Picture before = capture("tap");
        point(x, y, true);
        EXPECT_TRUE(wait_for_change(before, 5)) << "a tap at " << x << ", " << y << " changed nothing in 5 seconds";
        fs::remove(dir / "tap.ppm");
    }

    // Whether the window below the top bar comes to differ from `before`
    // within the seconds given.
    bool wait_for_change(const Picture& before, int seconds) {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        do {
            Picture now = capture("tap");
            if (now.width != before.width || now.height != before.height) return true;
            int top = Placement(now.width, now.height).first_y(TOP_BAR);
            if (!std::equal(now.rgb.begin() + (ptrdiff_t)top * now.width, now.rgb.end(),
                            before.rgb.begin() + (ptrdiff_t)top * now.width)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < deadline);
        return false;
    }

    // Waits until a file of the game holds other bytes than `old`.
    void wait_for_file(const fs::path& path, const Bytes& old) {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (read_bytes(path) == old && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void close_window() { ASSERT_TRUE(send_close_message(display, strtoul(window_id.c_str(), nullptr, 10))); }

    // What the screen shows where the window lies (the window alone would
    // come through its own colour map, not as the screen shows it).
    Picture capture(const std::string& name) {
        const std::string& g = window_geometry();
        auto value = [&g](const char* name) { return std::to_string(shell_value(g, name)); };
        fs::path file = dir / (name + ".ppm");
        std::string line = "DISPLAY=" + display + " timeout 10 xwd -silent -root | xwdtopnm 2>/dev/null | pamcut -left " +
                           value("X") + " -top " + value("Y") + " -width " + value("WIDTH") + " -height " +
                           value("HEIGHT") + " | pamdepth 255 > '" + file.string() + "'";
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        return read_ppm(file);
    }

    // Window pixels that differ from the screenshot scaled by the nearest
    // pixel, below the top bar (whose clock runs in the window); the bars
    // beside the picture must be black.
    static int differing(const Picture& window, const Picture& screen) {
        Placement p(window.width, window.height);
        int n = 0;
        for (int dy = 0; dy < window.height; dy++) {
            int sy = p.screen_y(dy);
            if (sy >= 0 && sy < TOP_BAR) continue;
            for (int dx = 0; dx < window.width; dx++) {
                int sx = p.screen_x(dx);
                bool in = sx >= 0 && sx < SCREEN_W && sy >= 0 && sy < SCREEN_H;
                n += window.at(dx, dy) != (in ? screen.at(sx, sy) : 0u);
            }
        }
        return n;
    }

    // Captures the window until it shows the screenshot (at most 5 s: the
    // window is presented at the next tick); a failure keeps the capture.
    void expect_window_shows(const std::string& shot_name, const std::string& what) {
        Picture screen = read_png(shot_path(shot_name));
        ASSERT_EQ(screen.width, SCREEN_W) << shot_name;
        ASSERT_EQ(screen.height, SCREEN_H) << shot_name;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        int wrong = -1;
        Picture window;
        do {
            window = capture(shot_name + "-window");
            wrong = window.width > 0 ? differing(window, screen) : -1;
            if (wrong == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (Clock::now() < deadline);
        if (wrong == 0) {
            fs::remove(dir / (shot_name + "-window.ppm"));
            return;
        }
        ADD_FAILURE() << what << ": the window (" << window.width << " x " << window.height
                            << ") differs from the headless screenshot; see " << (dir / (shot_name + "-window.ppm"));
    }

    // The headless screenshots of a script run on slot 1 (ended with Esc).
    void headless(const std::string& script) {
        RunResult r = run({"/LOAD", "1"}, "wait 2\n" + script + "\nkey Esc\n");
        ASSERT_EQ(r.code, 1) << r.err;
    }

    // Starts the program on slot 1, puts the pointer clear of the buttons
    // and waits until the window shows the main menu as the headless
    // backend draws it there: the program has drawn its first screen and
    // reads the mouse, so the next tap is the main menu's. (The headless run
    // comes first: it would take the files of the program's output.)
    void start_in_main_menu() {
        if (!fs::exists(shot_path("main-menu"))) headless("move 10 10\nwait 5\nshot main-menu");
        start();
        point(10, 10);
        expect_window_shows("main-menu", "the main menu, before the first tap");
    }

    void resize(int w, int h) {
        xdotool("windowsize " + window_id + " " + std::to_string(w) + " " + std::to_string(h));
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (window_size(true) != std::make_pair(w, h) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(window_size(), std::make_pair(w, h));
    }
};

// One tap on the main menu's stores button opens the editor; one tap on a
// "+" adds exactly 1, three taps add 3, a tap on "-" takes 1, keys typed
// into a quantity's field each count once, and the base name takes letters
// beyond ASCII as the game stores them; the save button writes the base
// file, and the close button ends the program in the main menu.
TEST_F(RealWindow, InTheStoresEditorEachTapAndKeyActsOnce) {
    start_in_main_menu();
    tap(464, 300);  // the stores editor
    tap(440, 170);  // "+" on item 0: 5 -> 6
    for (int i = 0; i < 3; i++) tap(440, 194);  // "+" on item 1, three times: 9999 -> 0 -> 1 -> 2
    tap(460, 290);  // "-" on item 5
    tap(410, 314);  // the quantity of item 6, typed in
    Picture before = capture("keys");
    xdotool("key --delay 40 BackSpace BackSpace BackSpace BackSpace 1 2 3 4 Return");
    EXPECT_TRUE(wait_for_change(before, 5));
    // The letters beyond ASCII get keys of their own, as a keyboard for
    // them has (xdotool would bind one key anew for each letter). Wine takes
    // no key that is bound anew while it runs: the Windows program gets
    // letters of the keyboard's own (the scripted runs type the others).
    const bool wine = testing_windows_program();
    if (!wine) { ASSERT_TRUE(bind_keys(display, {"ntilde", "Ntilde", "oacute", "Oacute"})); }
    tap(200, 143);  // the base name
    xdotool("key --delay 40 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    xdotool(wine ? "type --delay 40 'Canon Nu'" : "type --delay 40 'Cañón Ñu'");
    before = capture("keys");
    xdotool("key Return");
    EXPECT_TRUE(wait_for_change(before, 5));
    fs::remove(dir / "keys.ppm");
    tap(440, 365);  // save
    close_window();
    RunResult r = finish();
    EXPECT_EQ(r.code, 1) << r.err;
    Bytes expected = bases;
    put_word(expected, quantity_at(0, 0), 6);
    put_word(expected, quantity_at(0, 1), 2);
    int q5 = word_at(bases, quantity_at(0, 5));
    put_word(expected, quantity_at(0, 5), q5 == 0 ? 9999 : q5 - 1);
    put_word(expected, quantity_at(0, 6), 1234);
    memset(&expected[0], 0, 15);
    memcpy(&expected[0], wine ? "Canon Nu" : "Ca\xA4\xA2n \xA5u", 8);  // in code page 437
    expect_files({{"GAME_1/BASE.DAT", expected}});
}

// The soldier editor opens with a tap; one tap on a "+" adds 1 to the first
// soldier's attribute, its save button writes, and the close button ends
// the program in the editor.
TEST_F(RealWindow, InTheSoldierEditorATapActsOnce) {
    start_in_main_menu();
    tap(174, 300);  // the soldier editor
    tap(at::LEFT_PLUS, at::row_y(1));  // 30 + 12 -> 43, the improvement folded in
    point(at::SAVE_X, at::BOTTOM_Y, true);
    wait_for_file(game_file(1, "SOLDIER.DAT"), soldiers);
    close_window();
    RunResult r = finish();
    EXPECT_EQ(r.code, 1) << r.err;
    Bytes edited = soldiers;
    edited[42] = 43;
    edited[53] = 0;
    expect_files({{"GAME_1/SOLDIER.DAT", edited}});
}

// The close button ends the program with exit code 1 wherever it is
// waiting, and writes nothing: the main menu, its quit question, the game
// selection; an open entry field, the soldier editor's actions menu.
struct CloseCase {
    const char* where;
    std::vector<std::pair<int, int>> taps;  // from the main menu
    std::pair<int, int> rest = {-1, -1};    // where the pointer goes then, if anywhere
};

class CloseButton : public RealWindow {
protected:
    void expect_close_ends(const std::vector<CloseCase>& cases) {
        for (size_t k = 0; k < cases.size(); k++) {
            const CloseCase& c = cases[k];
            SCOPED_TRACE(c.where);
            // The same taps in the headless backend show where the window is.
            std::string script = "move 10 10\nwait 3\n";
            for (auto [x, y] : c.taps) script += "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 3\n";
            if (c.rest.first >= 0) script += "move " + std::to_string(c.rest.first) + " " + std::to_string(c.rest.second) + "\n";
            std::string shot_name = "closing-" + std::to_string(k);
            headless(script + "wait 5\nshot " + shot_name + "\n" + (c.taps.empty() ? "" : "key Esc\nwait 3\nkey Esc\nwait 3"));
            expect_files();
            start_in_main_menu();
            for (auto [x, y] : c.taps) tap(x, y);
            if (c.rest.first >= 0) point(c.rest.first, c.rest.second);
            expect_window_shows(shot_name, c.where);
            close_window();
            RunResult r = finish();
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_EQ(r.out, closing(EN));
            expect_files();
            EXPECT_EQ(new_files(), std::vector<std::string>{"KORVADEN.CFG"});
        }
    }
};

TEST_F(CloseButton, EndsTheMainMenuItsQuestionAndTheGameSelection) {
    expect_close_ends({{"the main menu", {}}, {"the quit question", {{464, 180}}}, {"the game selection", {{50, 10}}}});
}

TEST_F(CloseButton, EndsAnEntryFieldAndTheSoldierActionsMenu) {
    // The pointer leaves the list, or the item under it would play.
    expect_close_ends({{"a quantity's entry field", {{464, 300}, {440, 170}, {410, 170}}, {300, 420}},
                       {"the soldier actions menu", {{174, 300}, {340, 365}}}});
}

// The window shows the screen scaled by the nearest pixel, the pointer
// with it: at the size it opens with (twice the screen here), and resized
// to sizes that are no multiple of it, with black bars beside or above and
// below the picture; the pointer is placed by the same mapping, also when
// the program moves it.
TEST_F(RealWindow, TheWindowShowsTheScreenScaledAtAnySize) {
    headless("move 300 200\nwait 5\nshot menu\nmove 450 330\nwait 5\nshot hover\n"
             "key Right\nkey Right\nkey Down\nwait 5\nshot nudged");
    start();
    auto [w, h] = window_size();
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    struct Case {
        int w, h, x, y;
        const char* shot;
    } cases[] = {
        {1280, 960, 300, 200, "menu"},
        {1000, 700, 450, 330, "hover"},
        {701, 900, 300, 200, "menu"},
        {400, 300, 300, 200, "menu"},  // smaller than the screen
        {643, 482, 450, 330, "hover"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        resize(c.w, c.h);
        Placement p = placement();
        pointer_to(p.first_x(c.x), p.first_y(c.y));
        expect_window_shows(c.shot, "the main menu");
    }
    // The arrow keys move the pointer by 5 screen pixels: the window's
    // pointer goes to the pixel's middle, which maps back to it.
    xdotool("key --delay 40 Right Right Down");
    expect_window_shows("nudged", "the pointer moved with the keys");
    std::string where = xdotool("getmouselocation --shell");
    Placement p = placement();
    EXPECT_EQ(p.screen_x(shell_value(where, "X") - shell_value(window_geometry(), "X")), 460);
    EXPECT_EQ(p.screen_y(shell_value(where, "Y") - shell_value(window_geometry(), "Y")), 335);
    close_window();
    EXPECT_EQ(finish().code, 1);
}

// A click lands on the screen pixel the window pixel shows: the stores
// button takes clicks inside its border, so the first window pixels of
// its right border column and of its bottom border row do nothing, and
// the last pixel just inside both opens the editor.
TEST_F(RealWindow, AClickLandsOnThePixelTheWindowShows) {
    headless("click 537 300\nwait 3\nshot right-border\nclick 464 377\nwait 3\nshot bottom-border\n"
             "click 536 376\nwait 3\nshot inside\nclick 500 365\nwait 2");
    start();
    resize(1000, 700);
    Placement p = placement();
    struct Case {
        int x, y;  // window pixel
        const char* shot;
    } cases[] = {
        {p.first_x(537), p.first_y(300), "right-border"},
        {p.first_x(464), p.first_y(377), "bottom-border"},
        {p.last_x(536), p.last_y(376), "inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        pointer_to(c.x, c.y, true);
        expect_window_shows(c.shot, c.shot);
    }
    tap(500, 365);  // cancel
    close_window();
    EXPECT_EQ(finish().code, 1);
    expect_files();
}

// The Windows program started as Explorer and `start` start it, with a
// console of its own, and as a terminal starts it, in a console it shares.
// Wine draws its consoles as windows on the test's X server; the program
// tools/console_probe.exe (of the Windows build) starts the program, reads
// the console that it writes to, types into it and tells what it saw.
class OwnConsole : public RealWindow {
protected:
    void SetUp() override {
        if (!testing_windows_program()) GTEST_SKIP() << "only the Windows program has a console of its own";
        RealWindow::SetUp();
    }

    // A backup of slot 1, made on 1998-01-01 at 10:00.
    std::map<std::string, Bytes> add_backup() {
        std::map<std::string, Bytes> files;
        Bytes info = noise_bytes(40, 7);
        memset(info.data() + 2, 0, 26);
        memcpy(info.data() + 2, "Before the raid", 15);
        files["SAVEINFO.DAT"] = info;
        files["SOLDIER.DAT"] = noise_bytes(68 * 5, 8);
        files["BASE.DAT"] = noise_bytes(292 * 8, 9);
        files["CRAFT.DAT"] = noise_bytes(104 * 50, 10);
        files["LIGLOB.DAT"] = noise_bytes(141, 11);
        fs::path folder = dir / "KORBAK" / "GAME_1" / "19980101-100000";
        fs::create_directories(folder);
        for (const auto& [name, bytes] : files) write_bytes(folder / name, bytes);
        return files;
    }

    // Runs the probe: `steps` are pairs of a text to wait for and the keys
    // to type then. Its report: the console's lines, "== unread N", "== exit N".
    RunResult probe(const std::string& mode, const std::vector<std::pair<std::string, std::string>>& steps,
                    const std::vector<std::string>& args) {
        std::string windows_path = "Z:" + fs::absolute(program).string();
        for (char& c : windows_path) c = c == '/' ? '\\' : c;
        std::string command = "DISPLAY=" + display + " timeout 150 " +
                              shell_quoted(KOR_SOURCE_DIR "/windows/wine-run.sh") + " " +
                              shell_quoted((fs::absolute(program).parent_path() / "tools" / "console_probe.exe").string()) +
                              " " + mode;
        for (const auto& [text, keys] : steps) command += " --type " + shell_quoted(text) + " " + shell_quoted(keys);
        command += " -- " + shell_quoted(windows_path);
        for (const std::string& a : args) command += " " + shell_quoted(a);
        return run_shell(command + " < /dev/null");
    }
};

// The console's lines for a text written to it (none wider than it).
std::string screen_of(const std::string& text) {
    std::string screen, line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        line.erase(line.find_last_not_of(' ') + 1);
        screen += line + "\n";
    }
    while (screen.size() >= 2 && screen.compare(screen.size() - 2, 2, "\n\n") == 0) screen.pop_back();
    return screen == "\n" ? "" : screen;
}

TEST_F(OwnConsole, AStartFromExplorerShowsItsTextInAConsoleThatWaitsForAKey) {
    fs::remove(dir / "KORVADEN.CFG");
    fs::remove(dir / spanish_file);
    const std::string name = spanish_file;
    const std::string text = "No puedo abrir " + name + "\nUnable to open " + name + "\nError: No puedo abrir " +
                             name + "\nError: Unable to open " + name + "\nFehler: Kann " + name +
                             " nicht oeffnen.\n";
    // Explorer and `start` alike: the text in code page 437's letters, and
    // the console stays until a key is pressed.
    for (const char* mode : {"explorer", "start"}) {
        SCOPED_TRACE(mode);
        RunResult r = probe(mode, {{"Fehler: Kann " + name + " nicht oeffnen.", "x"}}, {});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, screen_of(text) + "== unread 0\n== exit 1\n");
    }
}

TEST_F(OwnConsole, RestoreAsksAndPutsBackInTheProgramsOwnConsoleAndInAShared) {
    const std::string listing = "\n" + formatted(EN, 456, 1) + "\n\n" +
                                "    1   1998-01-01 10:00:00      Before the raid\n\n" + message(EN, 457);
    // The last line names the backup made of what was there, by the clock's time.
    std::string kept = formatted(EN, 462, "KORBAK\\GAME_1\\");
    kept.resize(kept.find("GAME_1\\") + 7);
    const std::string restored = listing + "1\n\n" + formatted(EN, 461, 1, "1998-01-01 10:00:00") + "\n\n" + kept;
    std::string question = message(EN, 457);
    question.erase(question.find_last_not_of(' ') + 1);  // as the console shows it, before the answer
    struct Case {
        const char* mode;
        std::vector<std::pair<std::string, std::string>> steps;
    };
    // In a console of its own the program waits for a key after its last
    // line; in a terminal's it ends at once.
    const Case cases[] = {
        {"start", {{question, "1\\r"}, {kept, "x"}}},
        {"terminal", {{question, "1\\r"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(dir / "KORBAK");
        std::map<std::string, Bytes> backup = add_backup();
        RunResult r = probe(c.mode, c.steps, {"/RESTORE", "1"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, restored.size()), restored) << r.out;
        const std::string end = "\n== unread 0\n== exit 0\n";
        EXPECT_TRUE(r.out.size() > end.size() && r.out.compare(r.out.size() - end.size(), end.size(), end) == 0)
            << r.out;
        for (const auto& [name, bytes] : backup) EXPECT_EQ(read_bytes(game_file(1, name)), bytes) << name;
    }
}

// What the window manager sends when the user clicks the window's close
// button: WM_DELETE_WINDOW in a WM_PROTOCOLS message. (Xlib's header comes
// last: its macros would clash with the names above.)
}  // namespace

#include <X11/Xlib.h>

namespace {

bool server_answers(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d) XCloseDisplay(d);
    return d != nullptr;
}

// Binds the keysyms, two to a key (lower and upper case), to key codes
// that have none.
bool bind_keys(const std::string& display, const std::vector<std::string>& keysyms) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    int low, high, per;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, (KeyCode)low, high - low + 1, &per);
    size_t next = 0;
    for (int code = high; code >= low && next < keysyms.size(); code--) {
        bool empty = true;
        for (int i = 0; i < per; i++) empty = empty && map[(code - low) * per + i] == NoSymbol;
        if (!empty) continue;
        KeySym pair[2] = {XStringToKeysym(keysyms[next].c_str()),
                          next + 1 < keysyms.size() ? XStringToKeysym(keysyms[next + 1].c_str()) : NoSymbol};
        XChangeKeyboardMapping(d, code, 2, pair, 1);
        next += 2;
    }
    XFree(map);
    XSync(d, False);
    XCloseDisplay(d);
    return next >= keysyms.size();
}

bool send_close_message(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(d, window, False, NoEventMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
    return sent != 0;
}

}  // namespace
