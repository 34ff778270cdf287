// End-to-end runs of the built program: a game directory laid out by hand in
// a scratch directory (saved-game headers, the archive and the message
// files), the program started there with a script of mouse and key actions,
// its standard input and its environment, and what it leaves behind: exit
// code, console text, files and screenshots.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace e2e {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline const fs::path data_dir = fs::path(KOR_BUILD_DIR) / "data";
inline const char* const spanish_file = "ESPA\xC3\x91OL.MSG";  // its name on disk, in UTF-8

inline Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string read_text(const fs::path& path) {
    Bytes b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

inline void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

inline void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Message k of a built message file ("ENGLISH.MSG", ...), in UTF-8.
inline std::string message(const std::string& file, int k) {
    static std::map<std::string, std::vector<std::string>> files;
    auto& texts = files[file];
    if (texts.empty()) {
        Bytes b = read_bytes(data_dir / file);
        std::string current;
        for (uint8_t c : b) {
            if (c == 0) {
                texts.push_back(current);
                current.clear();
            } else {
                current.push_back((char)c);
            }
        }
    }
    if (k < 0 || k >= (int)texts.size()) return "<no message " + std::to_string(k) + ">";
    std::vector<char> out(texts[k].size() * 3 + 1);
    cp437_to_utf8(texts[k].c_str(), out.data(), out.size());
    return out.data();
}

// printf with a message as the format.
template <typename... Args>
std::string formatted(const std::string& file, int k, Args... args) {
    char out[1024];
    snprintf(out, sizeof out, message(file, k).c_str(), args...);
    return out;
}

inline std::string closing(const std::string& file) {
    return "\n" + message(file, 78) + "\n" + message(file, 79) + " 2.30\n";
}

// The archive's members, packed in the archive's format.
inline Bytes pack_archive(const std::vector<std::pair<std::string, Bytes>>& members) {
    Bytes out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> 8 * i));
    };
    out.push_back((uint8_t)members.size());
    out.push_back(0);
    uint32_t at = 2 + 21 * (uint32_t)members.size();
    for (const auto& [name, data] : members) {
        uint8_t entry[13] = {};
        memcpy(entry, name.c_str(), std::min<size_t>(name.size(), 12));
        out.insert(out.end(), entry, entry + 13);
        put32(at);
        put32((uint32_t)data.size());
        at += (uint32_t)data.size();
    }
    for (const auto& m : members) out.insert(out.end(), m.second.begin(), m.second.end());
    return out;
}

inline const char* const member_names[] = {"TRAZO.FNT", "I-BEAM.CUR", "KORVADEN.PCX", "STORES.DAT", "BASE.DAT"};

// The archive built from the members in build/data, leaving out `without`
// and putting `replaced` in place of a member of that name.
inline Bytes archive_of_members(const std::string& without = "",
                                const std::pair<std::string, Bytes>& replaced = {}) {
    std::vector<std::pair<std::string, Bytes>> members;
    for (const char* name : member_names) {
        if (name == without) continue;
        if (name == replaced.first) members.push_back(replaced);
        else members.push_back({name, read_bytes(data_dir / name)});
    }
    return pack_archive(members);
}

// A screenshot as palette indices, mapped back through the title picture's
// palette (as the program sets it and the screenshot widens it to 8 bits).
struct Shot {
    int width = 0, height = 0;
    std::vector<int> index;
    bool ok = false;
    int at(int x, int y) const { return index[(size_t)y * width + x]; }
    // Indices of a rectangle, row by row.
    std::vector<int> crop(int x1, int y1, int x2, int y2) const {
        std::vector<int> out;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) out.push_back(at(x, y));
        return out;
    }
    int count(int colour, int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) n += at(x, y) == colour;
        return n;
    }
};

inline std::vector<uint32_t> screen_palette() {
    Bytes pcx = read_bytes(data_dir / "KORVADEN.PCX");
    std::vector<uint32_t> rgb(16);
    for (int i = 0; i < 16; i++) {
        uint32_t v = 0;
        for (int c = 0; c < 3; c++) {
            uint8_t six = (uint8_t)(pcx.at(16 + 3 * i + c) / 4);
            v = v << 8 | (uint8_t)(six << 2 | six >> 4);
        }
        rgb[i] = v;
    }
    return rgb;
}

inline Shot load_shot(const fs::path& path) {
    Shot s;
    uint8_t* rgb = nullptr;
    if (read_png_rgb(path.c_str(), &s.width, &s.height, &rgb) != 0) return s;
    std::vector<uint32_t> palette = screen_palette();
    s.index.resize((size_t)s.width * s.height);
    for (size_t i = 0; i < s.index.size(); i++) {
        uint32_t v = (uint32_t)rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
        int found = -1;
        for (int c = 0; c < 16 && found < 0; c++) {
            if (palette[c] == v) found = c;
        }
        s.index[i] = found;
    }
    free(rgb);
    s.ok = true;
    return s;
}

// Width in pixels of a code page 437 text in the built font.
inline int font_text_width(const std::string& utf8) {
    static Bytes font = read_bytes(data_dir / "TRAZO.FNT");
    char text[512];
    utf8_to_cp437(utf8.c_str(), text, sizeof text, '?');
    int w = 0;
    for (const char* p = text; *p; p++) {
        uint8_t c = (uint8_t)*p;
        if (c >= 32) w += font.at(88 + (c - 32) * 4) + 1;
    }
    return w;
}

// The program under test: the native build's, or the one that
// KOR_TEST_PROGRAM names (the Windows build's korvaden.exe, which runs
// under Wine: `make test-windows`). The same tests drive either.
inline std::string tested_program() {
    const char* named = getenv("KOR_TEST_PROGRAM");
    return named && *named ? named : KOR_PROGRAM;
}

inline bool is_windows_program(const std::string& program) {
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

// True when the tests drive the Windows program.
inline bool testing_windows_program() {
    return is_windows_program(tested_program());
}

inline std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The words a shell command starts the program with.
inline std::string program_command(const std::string& program) {
    if (!is_windows_program(program)) return shell_quoted(program);
    return shell_quoted(std::string(KOR_SOURCE_DIR) + "/windows/wine-run.sh") + " " + shell_quoted(program);
}

inline std::string program_command() {
    return program_command(tested_program());
}

// The program's console text as the tests compare it: the Windows program
// ends its lines with CR LF in a file or a pipe.
inline std::string console_text(std::string text) {
    if (!testing_windows_program()) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Skips a test that cannot hold for the Windows program by design, saying why.
#define SKIP_FOR_WINDOWS(why) \
    do { \
        if (::e2e::testing_windows_program()) GTEST_SKIP() << "not on Windows: " << (why); \
    } while (0)

struct RunResult {
    int code = -1;
    std::string out;  // standard output, UTF-8
    std::string err;
};

// Runs each test in a game directory of its own under the build directory.
class GameDir : public ::testing::Test {
protected:
    fs::path dir;
    // The player's own place of the runs (XDG_STATE_HOME), beside dir.
    fs::path state;
    // The program that run() starts (a test may start a copy of it).
    std::string program = tested_program();

    void SetUp() override {
        std::string tmpl = std::string(KOR_BUILD_DIR) + "/e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        state = dir.string() + "-state";
        for (const char* name : {spanish_file, "ENGLISH.MSG", "DEUTSCHE.MSG"}) {
            ASSERT_TRUE(fs::exists(data_dir / name)) << name;
            fs::copy_file(data_dir / name, dir / name);
        }
        if (fs::exists(data_dir / "KORVADEN.PAK")) {
            fs::copy_file(data_dir / "KORVADEN.PAK", dir / "KORVADEN.PAK");
        } else {
            write_bytes(dir / "KORVADEN.PAK", archive_of_members());
        }
    }

    void TearDown() override {
        std::error_code ec;
        // A failed test keeps its directory for a look, so does KOR_KEEP_E2E=1.
        if (!HasFailure() && !getenv("KOR_KEEP_E2E")) {
            fs::remove_all(dir, ec);
            fs::remove_all(state, ec);
        }
    }

    // SAVEINFO.DAT of slot n: the name at offset 2, the date and time.
    void add_slot(int n, const std::string& name, int day, int month, int year, int hour, int minute,
                  size_t size = 40) {
        Bytes b(size, 0);
        memcpy(b.data() + 2, name.c_str(), std::min(name.size(), (size_t)25));
        b[28] = (uint8_t)(year & 0xFF);
        b[29] = (uint8_t)(year >> 8);
        b[30] = (uint8_t)month;
        b[32] = (uint8_t)day;
        b[34] = (uint8_t)hour;
        b[36] = (uint8_t)minute;
        fs::create_directories(dir / ("GAME_" + std::to_string(n)));
        write_bytes(dir / ("GAME_" + std::to_string(n)) / "SAVEINFO.DAT", b);
    }

    void add_config(const std::string& message_file) {
        write_text(dir / "KORVADEN.CFG", "FICHERO_MENSAJES = \"" + message_file +
                                             "\"\r\nMAX_SOLDIER_VALUE = 200\r\n"
                                             "MAX_SOLDIER_CHANGING_VALUE = 170\r\nRANDOM_RANGE = 20\r\n");
    }

    fs::path shot_path(const std::string& name) const { return dir / (name + ".png"); }
    Shot shot(const std::string& name) const { return load_shot(shot_path(name)); }

    // Starts the program in the game directory. `script` is the list of
    // actions (a `shot NAME` writes NAME.png in the directory), `input` its
    // standard input, `env` more variables ("NAME=value").
    RunResult run(const std::vector<std::string>& args, const std::string& script, const std::string& input = "",
            const std::vector<std::string>& env = {}, const std::string& clock = "1998-06-15 12:00:00") {
        std::string actions;
        for (size_t i = 0; i < script.size();) {
            size_t j = script.find('\n', i);
            std::string line = script.substr(i, j == std::string::npos ? std::string::npos : j - i);
            if (line.rfind("shot ", 0) == 0) line = "shot " + (dir / line.substr(5)).string() + ".png";
            actions += line + "\n";
            if (j == std::string::npos) break;
            i = j + 1;
        }
        write_text(dir / "script.txt", actions);
        write_text(dir / "stdin.txt", input);
        auto quote = shell_quoted;
        std::string command = "env KORVADEN_SCRIPT=script.txt KORVADEN_CLOCK=" + quote(clock) +
                              " XDG_STATE_HOME=" + quote(state.string());
        for (const std::string& e : env) command += " " + quote(e);
        command += " timeout 60 " + program_command(program);
        for (const std::string& a : args) command += " " + quote(a);
        RunResult r = run_shell(command + " < stdin.txt");
        fs::remove(dir / "script.txt");
        fs::remove(dir / "stdin.txt");
        return r;
    }

    // Runs a shell command in the game directory; its exit code and output.
    RunResult run_shell(const std::string& command) {
        int status = std::system(("cd '" + dir.string() + "' && " + command + " > stdout.txt 2> stderr.txt").c_str());
        RunResult r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = console_text(read_text(dir / "stdout.txt"));
        r.err = console_text(read_text(dir / "stderr.txt"));
        fs::remove(dir / "stdout.txt");
        fs::remove(dir / "stderr.txt");
        return r;
    }

    // The names in the directory, besides the program's files.
    std::vector<std::string> new_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            if (n == spanish_file || n == "ENGLISH.MSG" || n == "DEUTSCHE.MSG" || n == "KORVADEN.PAK" ||
                n.rfind("GAME_", 0) == 0 || (n.size() > 4 && n.substr(n.size() - 4) == ".png")) {
                continue;
            }
            out.push_back(n);
        }
        return out;
    }
};

inline const fs::path golden_dir = fs::path(KOR_SOURCE_DIR) / "tests" / "golden";
inline const fs::path actual_dir = fs::path(KOR_BUILD_DIR) / "golden-actual";

inline void write_indexed(const fs::path& path, const std::vector<int>& pixels, int width, int height) {
    std::vector<uint8_t> bytes(pixels.begin(), pixels.end());
    std::vector<uint32_t> palette = screen_palette();
    uint8_t rgb[48];
    for (int i = 0; i < 16; i++) {
        rgb[3 * i] = (uint8_t)(palette[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(palette[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)palette[i];
    }
    fs::create_directories(path.parent_path());
    ASSERT_EQ(write_png_indexed(path.c_str(), width, height, bytes.data(), rgb, 16), 0) << path;
}

// The window (100, 100)-(539, 379) of a screenshot, or another rectangle,
// against its golden picture tests/golden/NAME.png; KOR_UPDATE_GOLDEN=1
// writes it anew.
inline void expect_golden(const Shot& s, const std::string& name, int x1 = 100, int y1 = 100, int x2 = 539,
                          int y2 = 379) {
    ASSERT_TRUE(s.ok) << name;
    std::vector<int> window = s.crop(x1, y1, x2, y2);
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    fs::path golden = golden_dir / (name + ".png");
    if (getenv("KOR_UPDATE_GOLDEN")) {
        write_indexed(golden, window, width, height);
        return;
    }
    Shot g = load_shot(golden);
    ASSERT_TRUE(g.ok) << "no golden picture " << golden;
    int differing = 0;
    for (size_t i = 0; i < window.size() && g.index.size() == window.size(); i++) differing += window[i] != g.index[i];
    if (g.index.size() != window.size() || differing) {
        write_indexed(actual_dir / (name + ".png"), window, width, height);
        ADD_FAILURE() << name << ": " << differing << " pixels differ; see " << (actual_dir / (name + ".png"));
    }
}

// Columns of the status line that carry ink (colour 0) inside its frame.
inline std::pair<int, int> status_ink(const Shot& s) {
    int left = -1, right = -1;
    for (int x = 2; x <= 637; x++) {
        if (s.count(0, x, 459, x, 477) > 0) {
            if (left < 0) left = x;
            right = x;
        }
    }
    return {left, right};
}

// A hint drawn at x 10: ink from about x 10 to 10 + its width.
inline void expect_hint(const Shot& s, const std::string& file, int hint) {
    auto [left, right] = status_ink(s);
    if (hint < 0) {
        EXPECT_EQ(left, -1) << "the status line should be empty";
        return;
    }
    int w = font_text_width(message(file, hint));
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 13);
    EXPECT_LE(right, 10 + w - 1);
    EXPECT_GE(right, 10 + w - 5);
}

// A message box with its title bar and the text: ink from 320 - W / 2 (W
// the width of the whole text, or from 203 when it is wider than 233) over
// the width of its first line, on the line at y 225. A CR starts a new line.
inline void expect_message_box(const Shot& s, const std::string& text) {
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.at(300, 200), 1) << "no title bar of a message box";
    EXPECT_EQ(s.at(200, 190), 0);
    int w = font_text_width(text);
    int first = font_text_width(text.substr(0, text.find('\r')));
    int left = -1, right = -1;
    for (int x = 202; x <= 437; x++) {
        if (s.count(0, x, 225, x, 239) > 0) {
            if (left < 0) left = x;
            right = x;
        }
    }
    int start = w <= 233 ? 320 - w / 2 : 203;
    EXPECT_GE(left, start) << text;
    EXPECT_LE(left, start + 3) << text;
    EXPECT_LE(right, std::min(437, start + first - 1)) << text;
    EXPECT_GE(right, std::min(437, start + first - 5)) << text;
}

// A small generator of the tests' own, so that the bytes of a fixture do
// not depend on the program's tools: varied bytes, every position its own.
struct Noise {
    uint32_t state;
    uint8_t next() {
        state = state * 1103515245u + 12345u;
        return (uint8_t)(state >> 16);
    }
};

inline Bytes noise_bytes(size_t size, uint32_t seed) {
    Noise n{seed};
    Bytes b(size);
    for (uint8_t& c : b) c = n.next();
    return b;
}

inline std::string config_text(const std::string& message_file) {
    return "FICHERO_MENSAJES = \"" + message_file +
           "\"\r\nMAX_SOLDIER_VALUE = 200\r\nMAX_SOLDIER_CHANGING_VALUE = 170\r\nRANDOM_RANGE = 20\r\n";
}

}  // namespace e2e
