#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing.h"
#include "platform/platform.h"

namespace {

// A path given in UTF-8, whatever the system's narrow character set.
std::filesystem::path utf8_path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// True when the directory lists the name, in exactly this case.
bool listed(const std::string& dir, const std::string& name) {
    for (const auto& e : std::filesystem::directory_iterator(utf8_path(dir))) {
        std::u8string n = e.path().filename().u8string();
        if (std::string(n.begin(), n.end()) == name) return true;
    }
    return false;
}

std::string read_file(const std::string& path) {
    std::ifstream f(utf8_path(path), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(utf8_path(path), std::ios::binary);
    f << bytes;
}

class TempDir : public ::testing::Test {
protected:
    std::string dir;
    char old_cwd[4096];
    void SetUp() override {
        char path[] = KOR_BUILD_DIR "/platform-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(path));
        dir = path;
        ASSERT_TRUE(getcwd(old_cwd, sizeof old_cwd));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        dos_clear_failures();
    }
    void TearDown() override {
        dos_clear_failures();
        ASSERT_EQ(chdir(old_cwd), 0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
};

TEST(CodePage, EveryCodeRoundTrips) {
    for (int c = 1; c < 256; c++) {
        char one[2] = {(char)c, 0}, utf8[8], back[4];
        cp437_to_utf8(one, utf8, sizeof utf8);
        ASSERT_EQ(utf8_to_cp437(utf8, back, sizeof back, 0), 0) << c;
        ASSERT_EQ((uint8_t)back[0], c);
    }
    char out[64];
    EXPECT_EQ(utf8_to_cp437("Español Über", out, sizeof out, 0), 0);
    EXPECT_STREQ(out, "Espa\xA4ol \x9A" "ber");
    EXPECT_EQ(utf8_to_cp437("a€b", out, sizeof out, 0), 1);  // the euro sign has no code
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(utf8_to_cp437("a€b", out, sizeof out, '?'), 1);
    EXPECT_STREQ(out, "a?b");
    EXPECT_EQ(cp437_upper(0xA4), 0xA5);  // ñ Ñ
    EXPECT_EQ(cp437_upper(0x81), 0x9A);  // ü Ü
    EXPECT_EQ(cp437_upper('z'), 'Z');
    EXPECT_EQ(cp437_upper(0xA0), 0xA0);  // á has no capital here
}

TEST_F(TempDir, NamesMatchWithoutRegardToCase) {
    ASSERT_TRUE(std::filesystem::create_directory("game_1"));
    write_file("game_1/soldier.dat", "abc");
    write_file("ESPAÑOL.MSG", "x");
    DosFile* f = dos_open("GAME_1\\SOLDIER.DAT", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(dos_length(f), 3);
    EXPECT_EQ(dos_getc(f), 'a');
    EXPECT_EQ(dos_close(f), 0);
    EXPECT_EQ(dos_file_length("espa\xA4ol.msg"), 1);
    EXPECT_EQ(dos_file_length("ESPA\xA5OL.MSG"), 1);
    EXPECT_EQ(dos_file_length("GAME_1\\NONE.DAT"), -1);
    EXPECT_EQ(dos_file_length("GAME_1"), -1);  // a directory is no file
    char real[64];
    ASSERT_EQ(dos_real_name("Game_1\\Soldier.Dat", real, sizeof real), 0);
    EXPECT_STREQ(real, "soldier.dat");

    // Creating a name that exists in another case replaces that file.
    f = dos_open("GAME_1\\SOLDIER.DAT", "wb");
    ASSERT_TRUE(f);
    EXPECT_EQ(dos_write("xy", 2, f), 2u);
    EXPECT_EQ(dos_sync(f), 0);
    EXPECT_EQ(dos_close(f), 0);
    EXPECT_EQ(read_file("game_1/soldier.dat"), "xy");
    EXPECT_TRUE(listed("game_1", "soldier.dat"));
    EXPECT_FALSE(listed("game_1", "SOLDIER.DAT"));

    // A new name is created as written, in UTF-8.
    f = dos_open("GAME_1\\D\x81" "NN.DAT", "wb");
    ASSERT_TRUE(f);
    dos_close(f);
    EXPECT_TRUE(listed("game_1", "DüNN.DAT"));

    // Rename over an existing file of another case, in one step.
    write_file("game_1/temp01.dat", "new");
    write_file("game_1/liglob.dat", "old");
    EXPECT_EQ(dos_rename("GAME_1\\TEMP01.DAT", "GAME_1\\LIGLOB.DAT"), 0);
    EXPECT_EQ(read_file("game_1/liglob.dat"), "new");
    EXPECT_FALSE(listed("game_1", "temp01.dat"));
    EXPECT_TRUE(listed("game_1", "liglob.dat"));
    EXPECT_FALSE(listed("game_1", "LIGLOB.DAT"));

    EXPECT_EQ(dos_chdir("GAME_1"), 0);
    EXPECT_EQ(dos_file_length("..\\ESPA\xA5OL.MSG"), 1);
    EXPECT_EQ(dos_chdir(".."), 0);
    EXPECT_EQ(dos_remove("game_1\\LIGLOB.DAT"), 0);
    EXPECT_EQ(dos_file_exists("GAME_1\\LIGLOB.DAT"), 0);
}

TEST_F(TempDir, InjectedFailuresHitTheNthOperation) {
    write_file("A.DAT", "12345");
    dos_inject_failure(DOS_FAIL_OPEN_READ, 2);
    DosFile* f = dos_open("A.DAT", "rb");
    ASSERT_TRUE(f);
    dos_close(f);
    EXPECT_EQ(dos_open("A.DAT", "rb"), nullptr);
    f = dos_open("A.DAT", "rb");
    ASSERT_TRUE(f);
    dos_close(f);

    dos_inject_failure(DOS_FAIL_CREATE, 1);
    EXPECT_EQ(dos_open("B.DAT", "wb"), nullptr);
    EXPECT_EQ(dos_file_exists("B.DAT"), 0);

    struct Case { DosFailOp op; } cases[] = {{DOS_FAIL_WRITE}, {DOS_FAIL_SYNC}, {DOS_FAIL_CLOSE}};
    for (const Case& c : cases) {
        f = dos_open("B.DAT", "wb");
        ASSERT_TRUE(f);
        dos_inject_failure(c.op, 1);
        dos_write("abc", 3, f);
        int synced = dos_sync(f);
        int closed = dos_close(f);
        EXPECT_NE(closed, 0) << "a failed " << c.op << " is reported at close";
        if (c.op != DOS_FAIL_CLOSE) {
            EXPECT_NE(synced, 0);
        }
    }
    dos_inject_failure(DOS_FAIL_RENAME, 1);
    EXPECT_NE(dos_rename("B.DAT", "A.DAT"), 0);
    EXPECT_EQ(read_file("A.DAT"), "12345");
    dos_inject_failure(DOS_FAIL_REMOVE, 1);
    EXPECT_NE(dos_remove("A.DAT"), 0);
    EXPECT_EQ(dos_file_exists("A.DAT"), 1);
}

#ifndef _WIN32
// Runs the drawing demo under a script; returns its exit code.
struct DemoRun {
    int code;
    std::string out, err;
};

DemoRun run_demo(const std::string& dir, const std::string& script, const std::string& env = "") {
    write_file(dir + "/script.txt", script);
    std::string cmd = "cd '" + dir + "' && " + env + " KORVADEN_SCRIPT=script.txt " KOR_BUILD_DIR
                      "/tools/drawdemo >out.txt 2>err.txt </dev/null";
    int status = system(cmd.c_str());
    DemoRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir + "/out.txt"), read_file(dir + "/err.txt")};
    return r;
}

// An 8-bit RGB picture as read back from a shot.
struct Shot {
    int w = 0, h = 0;
    uint8_t* rgb = nullptr;
    ~Shot() { free(rgb); }
    uint32_t at(int x, int y) const {
        const uint8_t* p = rgb + (y * w + x) * 3;
        return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
    }
};

#endif

#ifndef _WIN32
TEST_F(TempDir, ScriptedRunShowsTheScreenAndThePointer) {
    DemoRun r = run_demo(dir, "move 100 300\nwait 3\nshot a.png\nshot b.png\nclick 150 250\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "click at 150,250 frame 6");
    Shot s;
    ASSERT_EQ(read_png_rgb((dir + "/a.png").c_str(), &s.w, &s.h, &s.rgb), 0);
    ASSERT_EQ(s.w, 640);
    ASSERT_EQ(s.h, 480);
    EXPECT_EQ(s.at(20, 20), 0xFFFFFFu);           // the frame, colour 15
    EXPECT_EQ(s.at(5, 5), 0x5D5D5Du);             // background, colour 8 (23 << 2 | 23 >> 4)
    EXPECT_EQ(s.at(300, 170), 0xB6B6B6u);         // the grey box, colour 7
    EXPECT_EQ(s.at(100, 300), 0x000000u);         // the arrow's tip
    EXPECT_EQ(s.at(101, 302), 0xFFFFFFu);         // its white body
    EXPECT_EQ(read_file(dir + "/a.png"), read_file(dir + "/b.png"));
    // The same script gives the same bytes.
    std::string first = read_file(dir + "/a.png");
    run_demo(dir, "move 100 300\nwait 3\nshot a.png\nclick 150 250\n");
    EXPECT_EQ(read_file(dir + "/a.png"), first);
}
#else
TEST_F(TempDir, ScriptedRunShowsTheScreenAndThePointer) {
    GTEST_SKIP() << "not on Windows: drawdemo is started through a POSIX shell here; the end-to-end tests drive korvaden.exe's scripted backend";
}
#endif

#ifndef _WIN32
TEST_F(TempDir, ScriptEndings) {
    struct Case {
        const char* script;
        const char* env;
        int code;
        const char* err;  // part of standard error, or "" for none
    } cases[] = {
        {"move 10 10\n", "", 99, "the script ended while the program waits for input"},
        {"", "", 99, "the script ended while the program waits for input"},
        {"close\n", "", 1, ""},
        {"key Esc\n", "", 1, ""},
        {"# a comment\n  key Right   # and another\nkey Down\nclick 325 245\n", "", 0, ""},
        {"wait 100\nclick 1 1\n", "KORVADEN_FRAME_LIMIT=50", 99, "frame limit"},
        // A script or setting that cannot be used: 98, not the 99 of a script used up.
        {"jump 3\n", "", 98, "line 1"},
        {"key NoSuchKey\n", "", 98, "line 1"},
        {"click 1\n", "", 98, "line 1"},
        {"click 1 1\n", "KORVADEN_CLOCK=yesterday", 98, "KORVADEN_CLOCK"},
        {"click 1 1\n", "KORVADEN_VIDEO=fail", 3, ""},
        {"click 1 1\n", "KORVADEN_MOUSE=none", 1, ""},
    };
    for (const Case& c : cases) {
        DemoRun r = run_demo(dir, c.script, c.env);
        EXPECT_EQ(r.code, c.code) << c.script << c.env << ": " << r.err;
        if (*c.err) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.script << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
    // Arrow keys moved the pointer to the click's place first.
    DemoRun r = run_demo(dir, "key Right\nkey Down\npress\nrelease\n");
    EXPECT_EQ(r.out.substr(0, 16), "click at 325,245");
}
#else
TEST_F(TempDir, ScriptEndings) {
    GTEST_SKIP() << "not on Windows: drawdemo is started through a POSIX shell here; the end-to-end tests drive korvaden.exe's scripted backend";
}
#endif

#ifndef _WIN32
TEST_F(TempDir, VirtualClockAdvancesWithFrames) {
    // 3600 frames are one minute: across midnight into a new year.
    DemoRun r = run_demo(dir, "wait 3600\nclick 5 5\n", "KORVADEN_CLOCK='1999-12-31 23:59:30'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "click at 5,5 frame 3602\nclock 2000-01-01 00:00:30 weekday 6\n");
    r = run_demo(dir, "click 5 5\n", "KORVADEN_CLOCK='2024-02-29 08:00:00'");
    EXPECT_EQ(r.out, "click at 5,5 frame 2\nclock 2024-02-29 08:00:00 weekday 4\n");
}
#else
TEST_F(TempDir, VirtualClockAdvancesWithFrames) {
    GTEST_SKIP() << "not on Windows: drawdemo is started through a POSIX shell here; the end-to-end tests drive korvaden.exe's scripted backend";
}
#endif

}  // namespace
