// Mirtalon's installer and remover when the disk fails them half-way: every
// failed rename, deletion, creation or write stops the job, and what had
// been done is put back (or the console says what could not be).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/platform.h"
#include "resources/archive.h"
#include "runtime/catalogue.h"
#include "shell/mirtalon.h"
#include "console_capture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Tree = std::map<std::string, Bytes>;

const fs::path data_dir = fs::path(KOR_BUILD_DIR) / "data";

Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

Bytes pattern(size_t size, uint32_t seed) {
    Bytes b(size);
    for (uint8_t& x : b) x = (uint8_t)((seed = seed * 1103515245u + 12345u) >> 16);
    return b;
}

std::string text(int16_t k, const char* first = nullptr, const char* second = nullptr) {
    char out[256];
    format_message_text(out, sizeof out, k, first, second);
    return out;
}

std::string line(int16_t k, const char* first = nullptr, const char* second = nullptr) {
    return "\n" + text(k, first, second) + "\n";
}

class MirtalonFailures : public ::testing::Test {
protected:
    fs::path saved_dir, dir;
    int saved_input = -1;
    Tree game, installed;

    void SetUp() override {
        saved_dir = fs::current_path();
        std::string tmpl = std::string(KOR_BUILD_DIR) + "/mirtalon-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::copy_file(data_dir / "ENGLISH.MSG", dir / "ENGLISH.MSG");
        fs::current_path(dir);
        ASSERT_EQ(load_catalogue("ENGLISH.MSG"), 0);
        game = {{"UFOEXE/GEOSCAPE.EXE", pattern(40000, 1)}, {"UFO2EXE/TACTICAL.EXE", pattern(35000, 2)}};
        installed = {{"UFOEXE/GEOSCAPE.EXE", read_bytes(data_dir / "GEOSCAPE.EXE")},
                     {"UFOEXE/GEOSCAP.EXE", game["UFOEXE/GEOSCAPE.EXE"]},
                     {"UFO2EXE/TACTICAL.EXE", read_bytes(data_dir / "TACTICAL.EXE")},
                     {"UFO2EXE/TACTIC.EXE", game["UFO2EXE/TACTICAL.EXE"]}};
    }

    void TearDown() override {
        dos_clear_failures();
        archive_close();
        release_catalogue();
        fs::current_path(saved_dir);
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir, ec);
    }

    // The archive with every built member, or without TACTICAL.EXE.
    void open_archive(bool with_tactical) {
        std::vector<std::pair<std::string, Bytes>> members;
        for (const char* name : {"TRAZO.FNT", "GEOSCAPE.EXE", "TACTICAL.EXE"})
            if (with_tactical || std::string(name) != "TACTICAL.EXE")
                members.push_back({name, read_bytes(data_dir / name)});
        Bytes pak = {(uint8_t)members.size(), 0};
        uint32_t at = 2 + 21 * (uint32_t)members.size();
        for (const auto& [name, bytes] : members) {
            uint8_t entry[21] = {};
            memcpy(entry, name.c_str(), name.size());
            for (int i = 0; i < 4; i++) entry[13 + i] = (uint8_t)(at >> 8 * i);
            for (int i = 0; i < 4; i++) entry[17 + i] = (uint8_t)(bytes.size() >> 8 * i);
            pak.insert(pak.end(), entry, entry + 21);
            at += (uint32_t)bytes.size();
        }
        for (const auto& m : members) pak.insert(pak.end(), m.second.begin(), m.second.end());
        write_bytes(dir / "KORVADEN.PAK", pak);
        ASSERT_EQ(archive_open("KORVADEN.PAK"), 0);
    }

    void lay_out(const Tree& t) {
        fs::remove_all(dir / "UFOEXE");
        fs::remove_all(dir / "UFO2EXE");
        for (const auto& [path, bytes] : t) {
            fs::create_directories((dir / path).parent_path());
            write_bytes(dir / path, bytes);
        }
    }

    Tree tree() const {
        Tree t;
        for (const char* d : {"UFOEXE", "UFO2EXE"})
            for (const auto& e : fs::directory_iterator(dir / d))
                t[std::string(d) + "/" + e.path().filename().string()] = read_bytes(e.path());
        return t;
    }

    // Runs the job with `keys` on standard input; what it printed.
    std::string run_with_keys(const std::string& keys) {
        write_bytes(dir / "keys.txt", Bytes(keys.begin(), keys.end()));
        int fd = open((dir / "keys.txt").string().c_str(), O_RDONLY);
        saved_input = dup(0);
        dup2(fd, 0);
        close(fd);
        testing::internal::CaptureStdout();
        mirtalon_install_or_remove();
        std::string out = captured_stdout();
        dup2(saved_input, 0);
        close(saved_input);
        fs::remove(dir / "keys.txt");
        return out;
    }
};

std::string names(const Tree& t) {
    std::string out;
    for (const auto& [path, bytes] : t) out += path + " " + std::to_string(bytes.size()) + "\n";
    return out;
}

TEST_F(MirtalonFailures, AFailedStepPutsBackWhatWasDone) {
    struct Failure {
        DosFailOp op;
        int n;
    };
    struct Case {
        const char* what;
        bool installing;
        std::vector<Failure> failures;
        bool with_tactical;
        std::string out;  // after the question
        bool all_back;    // the disk is as it was; otherwise as `left`
        Tree left;
    };
    Tree launcher_lost = installed;
    launcher_lost.erase("UFO2EXE/TACTICAL.EXE");
    const std::string put_back = text(449) + "\n";
    const std::string not_all_back = text(453) + "\n";
    const Case cases[] = {
        {"install: the first rename fails", true, {{DOS_FAIL_RENAME, 1}}, true,
         line(447, "UFOEXE\\GEOSCAPE.EXE", "UFOEXE\\GEOSCAP.EXE") + put_back, true, {}},
        {"install: the second rename fails", true, {{DOS_FAIL_RENAME, 2}}, true,
         line(447, "UFO2EXE\\TACTICAL.EXE", "UFO2EXE\\TACTIC.EXE") + put_back, true, {}},
        {"install: the first launcher cannot be written", true, {{DOS_FAIL_WRITE, 1}}, true,
         line(451, "UFOEXE\\GEOSCAPE.EXE") + put_back, true, {}},
        {"install: the second launcher does not close", true, {{DOS_FAIL_CLOSE, 3}}, true,
         line(451, "UFO2EXE\\TACTICAL.EXE") + put_back, true, {}},
        {"install: the second launcher cannot be created", true, {{DOS_FAIL_CREATE, 2}}, true,
         "\n" + text(83, "TACTICAL.EXE"), true, {}},
        {"install: no TACTICAL.EXE, and its rename back fails", true, {{DOS_FAIL_RENAME, 3}}, false,
         "\n" + text(143, "TACTICAL.EXE", "KORVADEN.PAK") +
             line(450, "UFO2EXE\\TACTIC.EXE", "UFO2EXE\\TACTICAL.EXE") + not_all_back,
         false, {{"UFOEXE/GEOSCAPE.EXE", pattern(40000, 1)}, {"UFO2EXE/TACTIC.EXE", pattern(35000, 2)}}},
        {"remove: the launcher cannot be deleted", false, {{DOS_FAIL_REMOVE, 1}}, true,
         line(448, "UFOEXE\\GEOSCAPE.EXE") + put_back, true, {}},
        {"remove: the second rename fails", false, {{DOS_FAIL_RENAME, 2}}, true,
         line(447, "UFO2EXE\\TACTIC.EXE", "UFO2EXE\\TACTICAL.EXE") + put_back, true, {}},
        {"remove: the second rename fails, and so does writing its launcher back", false,
         {{DOS_FAIL_RENAME, 2}, {DOS_FAIL_CREATE, 1}}, true,
         line(447, "UFO2EXE\\TACTIC.EXE", "UFO2EXE\\TACTICAL.EXE") + line(451, "UFO2EXE\\TACTICAL.EXE") +
             not_all_back,
         false, launcher_lost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tree& start = c.installing ? game : installed;
        lay_out(start);
        open_archive(c.with_tactical);
        for (const Failure& f : c.failures) dos_inject_failure(f.op, f.n);
        std::string out = run_with_keys("y");
        dos_clear_failures();
        archive_close();
        std::string question = c.installing ? "\n" + text(297) + "\n" : "\n" + text(298) + "\n";
        size_t at = out.find(question);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at + question.size()), c.out);
        EXPECT_EQ(names(tree()), names(c.all_back ? start : c.left));
        EXPECT_TRUE(tree() == (c.all_back ? start : c.left));
        EXPECT_TRUE(fs::equivalent(fs::current_path(), dir));
    }
}

}  // namespace
