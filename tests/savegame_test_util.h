// Helpers of the saved-game tests: a scratch directory that is the current
// directory while a test runs, with the game-file buffers allocated; files
// written and read there; saved games made by mkgame.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "savegame/lock.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"
#include "savegame/journal.h"
#include "savegame/recovery.h"
#include "savegame/backups.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"
#include "savegame/gamefile.h"

namespace savegame_test {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// The game files of a save directory, and what a folder holds of them.
inline const char* const game_files[] = {"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"};
using Files = std::map<std::string, Bytes>;

// Injects each failure; a kind that comes again is another failure of it.
inline void inject_failures(const std::vector<std::pair<DosFailOp, int>>& failing) {
    std::vector<DosFailOp> seen;
    for (const auto& [op, n] : failing) {
        if (std::find(seen.begin(), seen.end(), op) == seen.end()) dos_inject_failure(op, n);
        else dos_inject_another_failure(op, n);
        seen.push_back(op);
    }
}

inline void write_file(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

inline Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Files game_state(const fs::path& folder) {
    Files files;
    for (const char* f : game_files)
        if (fs::exists(folder / f)) files[f] = read_file(folder / f);
    return files;
}

// Varied bytes, none of them 0, different for each seed.
inline Bytes varied_bytes(size_t length, unsigned seed) {
    Bytes b(length);
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < length; i++) {
        state = state * 1103515245u + 12345u;
        b[i] = (uint8_t)(1 + (state >> 16) % 255);
    }
    return b;
}

// The names in a directory.
inline std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// While it lives, with on false: a file system that renames no folder (the
// browser's), whose backups are built and removed under their own names.
class FolderRenames {
public:
    explicit FolderRenames(bool on) { dos_set_folder_renames(on ? 1 : 0); }
    ~FolderRenames() { dos_set_folder_renames(1); }
    FolderRenames(const FolderRenames&) = delete;
    FolderRenames& operator=(const FolderRenames&) = delete;
};
// The two ways a backup is made, for the tests that run under both.
inline const bool folder_rename_ways[] = {true, false};
inline const char* rename_way(bool renames) {
    return renames ? "folders renamed" : "no folder renamed";
}

// What a backup cut short leaves in a slot folder, for the next backup to
// take away: a ....NEW folder, a folder marked as not whole, or one that
// holds neither a game file nor BACKUP.SEQ.
inline bool cut_short(const fs::path& folder) {
    if (folder.extension() == ".NEW" || fs::exists(fs::symlink_status(folder / "BACKUP.NEW"))) return true;
    if (fs::is_regular_file(fs::symlink_status(folder / "BACKUP.SEQ"))) return false;
    for (const char* f : game_files)
        if (fs::is_regular_file(fs::symlink_status(folder / f))) return false;
    return true;
}

// Writes a saved game with mkgame into dir; true when it succeeded.
inline bool make_game(const fs::path& dir, unsigned seed) {
#ifdef _WIN32
    // The Windows build's own mkgame.exe, started without a shell.
    std::string tool = KOR_BUILD_DIR "/tools/mkgame.exe", where = dir.string(), number = std::to_string(seed);
    return _spawnl(_P_WAIT, tool.c_str(), tool.c_str(), where.c_str(), number.c_str(), nullptr) == 0;
#else
    std::string command = std::string(KOR_BUILD_DIR "/tools/mkgame '") + dir.string() + "' " + std::to_string(seed);
    return system(command.c_str()) == 0;
#endif
}

// Where the game directories of the tests go: the folder KOR_TEST_SCRATCH
// names (make test-windows gives one in memory: under Wine a file on the
// disk costs several times what it costs there), else the build directory.
inline std::string scratch_folder() {
    const char* named = getenv("KOR_TEST_SCRATCH");
    return named && *named ? named : KOR_BUILD_DIR;
}

class SaveDir : public ::testing::Test {
protected:
    fs::path dir;
    fs::path state;
    fs::path old_cwd;
    void SetUp() override {
        std::string path = scratch_folder() + "/savegame-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(path.data()));
        dir = path;
        // The player's own place, where KORBAK cannot be: beside dir.
        state = dir.string() + "-state";
        setenv("XDG_STATE_HOME", state.string().c_str(), 1);
        old_cwd = fs::current_path();
        fs::current_path(dir);
        dos_clear_failures();
        // The game files are used here as in text mode: their messages go to
        // the console, not into a box that would wait for a click. A screen
        // test run before in the same process may have left a display open.
        close_display();
        ASSERT_EQ(alloc_game_buffers(), 0);
        // The saves are tested here for themselves: their backups have tests
        // of their own, which turn them on again.
        set_backups_made(1);
    }
    void TearDown() override {
        forget_backups();
        dos_clear_failures();
        dos_set_folder_renames(1);
        free_game_buffers();
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        fs::remove_all(state);
        forget_reads();
    }
};

// SaveDir with the English message file loaded, so that messages can be read.
class SaveDirWithMessages : public SaveDir {
protected:
    void SetUp() override {
        SaveDir::SetUp();
        fs::copy_file(KOR_BUILD_DIR "/data/ENGLISH.MSG", dir / "ENGLISH.MSG");
        ASSERT_EQ(load_catalogue("ENGLISH.MSG"), 0);
        last_game_file_message[0] = 0;
    }
    void TearDown() override {
        release_catalogue();
        SaveDir::TearDown();
    }
};

inline bool contains(const char* text, const std::string& part) {
    return std::string(text).find(part) != std::string::npos;
}

}  // namespace savegame_test
