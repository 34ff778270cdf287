// The base editor's confirm when the paired save of BASE.DAT and CRAFT.DAT
// fails part of the way, with the failures forced in the file layer: the
// user is told what each file holds, and the window stays open unless both
// files were saved.
#include "platform/testing.h"
#include "widgets_harness.h"

#include <filesystem>
#include <string>

#include "editors/base_editor.h"
#include "runtime/catalogue.h"
#include "savegame/backups.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"
#include "savegame/gamefile.h"
#include "savegame/slots.h"

// The separator of the host's paths, in what the saves tell.
#ifdef _WIN32
#define HOST_SEP "\\"
#else
#define HOST_SEP "/"
#endif

namespace {

using namespace harness;
namespace fs = std::filesystem;

class BaseEditorSave : public Screen {
protected:
    readers_test::Bytes bases = readers_test::Bytes(8 * 292, 0x41), crafts = readers_test::Bytes(50 * 104, 3);

    void SetUp() override {
        Screen::SetUp();
        fs::copy_file(KOR_BUILD_DIR "/data/ENGLISH.MSG", "ENGLISH.MSG");
        ASSERT_EQ(load_catalogue("ENGLISH.MSG"), 0);
        ASSERT_EQ(alloc_game_buffers(), 0);
        fs::create_directories("GAME_1");
        readers_test::write_file("GAME_1/BASE.DAT", bases);
        readers_test::write_file("GAME_1/CRAFT.DAT", crafts);
        snprintf(current_save_dir, SAVE_DIR_SIZE, "GAME_1\\");
        last_game_file_message[0] = 0;
        dos_clear_failures();
        set_backups_made(1);  // the failures counted here are the saves' own
    }
    void TearDown() override {
        forget_backups();
        dos_clear_failures();
        current_save_dir[0] = 0;
        free_game_buffers();
        release_catalogue();
        Screen::TearDown();
    }

    void click(int x, int y) {
        mouse(x, y, 1);
        mouse(x, y, 0);
        wait(4);
    }
};

TEST_F(BaseEditorSave, WhatThePairHoldsIsToldAndTheEditsStayUnlessBothWereSaved) {
    struct Case {
        const char* what;
        std::vector<std::pair<DosFailOp, int>> failing;  // a kind twice: two failures of it
        bool closes;           // both files were saved: the window closes after the box
        bool bases_new;        // BASE.DAT holds the edit afterwards
        const char* told;      // the text of the game files' box, when one of theirs is shown
    };
    const Case cases[] = {
        // The first rename puts the journal in place, the second BASE.DAT.
        {"CRAFT.DAT cannot take its place: BASE.DAT goes back", {{DOS_FAIL_RENAME, 3}}, false, false, ""},
        {"and BASE.DAT cannot go back", {{DOS_FAIL_RENAME, 3}, {DOS_FAIL_RENAME, 4}, {DOS_FAIL_CREATE, 4}}, false, true,
         "GAME_1\\CRAFT.DAT: new contents in\rGAME_1" HOST_SEP "CRAFT.$$$"},
#ifndef _WIN32  // Windows writes the rename through: no folder to sync afterwards
        {"both saved, the disk did not confirm the first", {{DOS_FAIL_DIR_SYNC, 2}}, true, true,
         "GAME_1\\BASE.DAT:\rsaved, but not confirmed."},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        readers_test::write_file("GAME_1/BASE.DAT", bases);
        readers_test::write_file("GAME_1/CRAFT.DAT", crafts);
        fs::remove("GAME_1/CRAFT.$$$");
        fs::remove("GAME_1/KORVADEN.JNL");  // the split case's, which the next save would put right first
        last_game_file_message[0] = 0;
        steps.clear();
        next_step = 0;
        wait(3);
        click(365, 365);  // the right counter's "+"
        click(440, 365);  // confirm
        click(320, 270);  // the box's button
        size_t cancel = steps.size();
        click(500, 365);  // cancel, when still open
        std::vector<DosFailOp> seen;
        for (const auto& [op, n] : c.failing) {
            if (std::find(seen.begin(), seen.end(), op) == seen.end()) dos_inject_failure(op, n);
            else dos_inject_another_failure(op, n);
            seen.push_back(op);
        }
        run_base_editor();
        dos_clear_failures();
        EXPECT_EQ(next_step > cancel, !c.closes) << "cancel was needed to leave";
        readers_test::Bytes now = readers_test::read_file("GAME_1/BASE.DAT");
        ASSERT_EQ(now.size(), bases.size());
        EXPECT_EQ(now[94] != bases[94], c.bases_new);
        EXPECT_EQ(readers_test::read_file("GAME_1/CRAFT.DAT"), crafts);
        EXPECT_STREQ(last_game_file_message, c.told);
        EXPECT_EQ(fs::exists("GAME_1/CRAFT.$$$"), c.bases_new && !c.closes) << "kept only after a split";
        EXPECT_FALSE(fs::exists("GAME_1/BASE.$$$"));
    }
}

}  // namespace
