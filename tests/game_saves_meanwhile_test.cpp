// The game saves while an editor's window is open: the editor's save then
// asks whether to save over the game's change. Esc and No write nothing and
// keep the window open with its edits; Yes first backs up the game as the
// game left it, then saves. In every editor, with the program's own
// resources, and the game's save made between the editor's load and its
// save by the frame observer.
#include "platform/testing.h"
#include "widgets_harness.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "editors/base_editor.h"
#include "editors/funds_editor.h"
#include "editors/soldier_editor.h"
#include "editors/stores_editor.h"
#include "resources/base_table.h"
#include "resources/items.h"
#include "runtime/catalogue.h"
#include "savegame/backups.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"
#include "savegame/gamefile.h"
#include "savegame/lock.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"
#include "savegame/slots.h"

namespace {

using namespace harness;
namespace fs = std::filesystem;
using Bytes = readers_test::Bytes;
using Files = std::map<std::string, Bytes>;

const char* const game_files[] = {"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"};

Files game_state(const fs::path& folder) {
    Files files;
    for (const char* f : game_files)
        if (fs::exists(folder / f)) files[f] = readers_test::read_file(folder / f);
    return files;
}

struct Editor {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> written;  // the files its save writes
    std::function<void()> edit_and_save;  // the steps up to the save
    std::function<void()> leave;          // the steps that leave it after No
};

class GameSavesMeanwhile : public Screen {
protected:
    std::string state_place;

    void SetUp() override {
        Screen::SetUp();
        // The program's own font, pictures and tables in place of the
        // harness's block font.
        free(font_buffer);
        font_buffer = nullptr;
        ASSERT_EQ(archive_open(KOR_BUILD_DIR "/data/KORVADEN.PAK"), 0);
        int16_t entry = 0;
        ASSERT_EQ(archive_find("TRAZO.FNT", &entry), 0);
        font_buffer_size = archive_size(entry);
        font_buffer = (uint8_t*)malloc(font_buffer_size);
        ASSERT_EQ(load_font("TRAZO.FNT"), 0);
        ASSERT_EQ(load_item_catalogue("STORES.DAT"), 0);
        ASSERT_EQ(load_base_table("BASE.DAT"), 0);
        fs::copy_file(KOR_BUILD_DIR "/data/ENGLISH.MSG", "ENGLISH.MSG");
        ASSERT_EQ(load_catalogue("ENGLISH.MSG"), 0);
        ASSERT_EQ(alloc_game_buffers(), 0);
        std::string command = std::string(KOR_BUILD_DIR "/tools/mkgame GAME_1 7");
        ASSERT_EQ(system(command.c_str()), 0);
        snprintf(current_save_dir, SAVE_DIR_SIZE, "GAME_1\\");
        state_place = (fs::current_path() / "state").string();
        setenv("XDG_STATE_HOME", state_place.c_str(), 1);
        forget_backups();
        forget_reads();
        set_backups_made(0);
        dos_clear_failures();
    }
    void TearDown() override {
        forget_backups();
        forget_reads();
        current_save_dir[0] = 0;
        free_game_buffers();
        release_catalogue();
        release_base_table();
        release_item_catalogue();
        archive_close();
        Screen::TearDown();
    }

    void click(int x, int y) {
        mouse(x, y, 1);
        mouse(x, y, 0);
        wait(4);
    }

    std::vector<Editor> editors(void) {
        return {
            {"funds", run_funds_editor, {"LIGLOB.DAT"},
             [] {
                 key(0, '1');
                 key(28, 13);  // Enter stores the funds
                 wait(4);
             },
             [] { key(1, 27); }},
            {"stores", run_stores_editor, {"BASE.DAT"},
             [this] {
                 click(440, 170);
                 click(440, 365);
             },
             [this] { click(500, 365); }},
            {"bases", run_base_editor, {"BASE.DAT", "CRAFT.DAT"},
             [this] {
                 click(365, 365);
                 click(440, 365);
             },
             [this] { click(500, 365); }},
            {"soldiers", run_soldier_editor, {"SOLDIER.DAT"}, [this] { click(440, 365); },
             [this] { click(500, 365); }},
        };
    }

    // The game's own save, of one file.
    static void game_saves(const std::string& f) {
        Bytes b = readers_test::read_file(fs::path("GAME_1") / f);
        for (size_t i = 0; i < b.size(); i += 97) b[i] ^= 0x21;
        readers_test::write_file(fs::path("GAME_1") / f, b);
    }
};

TEST_F(GameSavesMeanwhile, EscAndNoWriteNothingAndYesBacksUpTheGamesVersionFirst) {
    enum Answer { ESC, NO, YES };
    // The game changes one file at a time, each file the editor writes.
    for (const Editor& e : editors()) {
        for (const std::string& changed : e.written) {
        for (Answer answer : {ESC, NO, YES}) {
            SCOPED_TRACE(std::string(e.name) + ", " + changed +
                         (answer == ESC ? ", Esc" : answer == NO ? ", No" : ", Yes"));
            fs::remove_all("GAME_1");
            fs::remove_all("KORBAK");
            ASSERT_EQ(system(KOR_BUILD_DIR "/tools/mkgame GAME_1 7"), 0);
            forget_backups();
            forget_reads();
            // With Yes, the run has made its backup already: the game's
            // version gets one of its own all the same.
            if (answer == YES) {
                ASSERT_EQ(back_up_game("GAME_1\\", nullptr), 0);
            }
            Files game_version;
            bool saved_meanwhile = false;
            observer = [&] {
                if (!saved_meanwhile && host_frame >= 3) {
                    game_saves(changed);
                    game_version = game_state("GAME_1");
                    saved_meanwhile = true;
                }
            };
            steps.clear();
            next_step = 0;
            wait(5);
            e.edit_and_save();
            size_t asked = steps.size();
            wait(5);
            if (answer == ESC) key(1, 27);
            if (answer == NO) click(370, 270);
            if (answer == YES) click(270, 270);
            wait(5);
            size_t left = steps.size();
            e.leave();
            wait(5);
            e.run();
            observer = nullptr;
            ASSERT_TRUE(saved_meanwhile);
            EXPECT_GT(next_step, asked) << "the question waited for its answer";
            Files now = game_state("GAME_1");
            if (answer != YES) {
                EXPECT_TRUE(now == game_version) << "the game's files are untouched";
                EXPECT_GT(next_step, left) << "the window stayed open";
                EXPECT_FALSE(fs::exists("KORBAK/GAME_1")) << "nothing written, no backup";
            } else {
                EXPECT_NE(now[changed], game_version[changed]) << changed << " holds the editor's version";
                char names[4][BACKUP_NAME_SIZE];
                ASSERT_EQ(list_backups("GAME_1\\", names, 4), 2);
                EXPECT_TRUE(game_state(fs::path("KORBAK/GAME_1") / names[0]) == game_version)
                    << "the game's version is in the backup";
            }
        }
        }
    }
}

// A full disk is told with its cause as the box's title, and the editor
// stays open with its edits.
TEST_F(GameSavesMeanwhile, AFullDiskIsToldWithItsCause) {
    set_backups_made(1);
    const Files before = game_state("GAME_1");
    int title_ink = -1;
    observer = [&] {
        // The box's title bar, while the box waits (frame 20).
        if (host_frame == 20) {
            title_ink = count_colour(15, 205, 192, 435, 204);
        }
    };
    steps.clear();
    next_step = 0;
    wait(5);
    click(440, 365);  // the soldier editor's save
    wait(10);
    size_t answered = steps.size();
    click(320, 270);  // the box's button
    click(500, 365);  // cancel: the window stayed open
    dos_inject_failure(DOS_FAIL_WRITE, 1);
    run_soldier_editor();
    dos_clear_failures();
    observer = nullptr;
    EXPECT_GT(next_step, answered);
    EXPECT_EQ(last_save_cause, DOS_CAUSE_DISK_FULL);
    EXPECT_TRUE(game_state("GAME_1") == before);
    // The title "Error: the disk is full" is wider than "Error".
    EXPECT_GT(title_ink, 0);
}

}  // namespace
