// The game files' own messages while the screen is open, as the editors see
// them: a file too long for its buffer and a failed funds rewrite show a
// message box that waits for its button; a failed save of the other files
// shows nothing (its caller tells the user) and returns at once.
#include "platform/testing.h"
#include "widgets_harness.h"

#include <filesystem>

#include "runtime/catalogue.h"
#include "savegame/backups.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"
#include "savegame/bases.h"
#include "savegame/funds.h"
#include "savegame/gamefile.h"
#include "savegame/soldiers.h"

namespace {

using namespace harness;

enum { FACE = 7, TITLE_BAR = 1 };

class GameFileBoxes : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        std::filesystem::copy_file(KOR_BUILD_DIR "/data/ENGLISH.MSG", "ENGLISH.MSG");
        ASSERT_EQ(load_catalogue("ENGLISH.MSG"), 0);
        ASSERT_EQ(alloc_game_buffers(), 0);
        std::filesystem::create_directories("GAME_1");
        last_game_file_message[0] = 0;
        dos_clear_failures();
        // The saves' own failures are watched here, not their backups'.
        set_backups_made(1);
    }
    void TearDown() override {
        forget_backups();
        dos_clear_failures();
        free_game_buffers();
        release_catalogue();
        Screen::TearDown();
    }

    // Runs `call` with the pointer away from the box, a click on the box's
    // button after `frames` frames; what the screen showed meanwhile.
    struct Seen {
        bool box = false;         // the panel's title bar over the box's place
        bool text = false;        // ink on the box's text row
        uint32_t frames = 0;      // frames the call took
        bool clicked = false;     // the click was used up
    };
    template <typename Call>
    Seen watch(Call call, int frames) {
        steps.clear();
        next_step = 0;
        host_mouse_motion(10, 10);
        host_mouse_buttons(0);
        wait(frames);
        mouse(320, 270, 1);
        mouse(320, 270, 0);
        Seen seen;
        observer = [&seen]() {
            if (pixel_at(205, 195) == TITLE_BAR && pixel_at(435, 285) == FACE) seen.box = true;
            if (count_colour(0, 202, 224, 437, 236) > 0) seen.text = true;
        };
        uint32_t start = host_frame;
        call();
        observer = nullptr;
        seen.frames = host_frame - start;
        seen.clicked = next_step == steps.size();
        return seen;
    }
};

TEST_F(GameFileBoxes, FileTooLongWaitsInItsBox) {
    readers_test::write_file("GAME_1/SOLDIER.DAT", readers_test::Bytes(SOLDIER_BUFFER_SIZE + 1, 1));
    int16_t result = -1;
    Seen seen = watch([&result] { result = load_soldiers("GAME_1\\"); }, 20);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(seen.box);
    EXPECT_TRUE(seen.text);
    EXPECT_GE(seen.frames, 20u) << "the box waits for its button";
    EXPECT_TRUE(seen.clicked);
    EXPECT_NE(std::string(last_game_file_message).find("GAME_1\\SOLDIER.DAT"), std::string::npos)
        << last_game_file_message;
    // The box is gone: its place is cleared to the face colour.
    EXPECT_EQ(count_colour(FACE, 200, 190, 439, 290), 240 * 101);
}

TEST_F(GameFileBoxes, FailedFundsRewriteWaitsInItsBox) {
    readers_test::write_file("GAME_1/LIGLOB.DAT", readers_test::Bytes(20, 3));
    ASSERT_EQ(load_funds("GAME_1\\"), 0);
    dos_inject_failure(DOS_FAIL_CREATE, 1);
    int16_t result = 0;
    Seen seen = watch([&result] { result = save_funds("GAME_1\\"); }, 20);
    EXPECT_NE(result, 0);
    EXPECT_TRUE(seen.box);
    EXPECT_TRUE(seen.text);
    EXPECT_GE(seen.frames, 20u);
    EXPECT_TRUE(seen.clicked);
    EXPECT_NE(std::string(last_game_file_message).find("GAME_1\\TEMP01.DAT"), std::string::npos)
        << last_game_file_message;
}

TEST_F(GameFileBoxes, FailedSaveOfTheOtherFilesShowsNothing) {
    readers_test::write_file("GAME_1/BASE.DAT", readers_test::Bytes(100, 5));
    ASSERT_EQ(load_bases("GAME_1\\"), 0);
    fill_screen(4);
    dos_inject_failure(DOS_FAIL_CREATE, 1);
    int16_t result = 0;
    Seen seen = watch([&result] { result = save_bases("GAME_1\\"); }, 20);
    EXPECT_EQ(result, SAVE_NOT_CREATED);
    EXPECT_FALSE(seen.box);
    EXPECT_FALSE(seen.clicked) << "nothing waited for a click";
    EXPECT_STREQ(last_game_file_message, "");
    EXPECT_EQ(count_colour(4, 0, 0, 639, 479), 640 * 480) << "nothing drawn";
}

// A save whose backup cannot be made shows nothing itself; the editor's
// call of show_backup_failure then waits in its box.
TEST_F(GameFileBoxes, FailedBackupIsShownByTheEditorsCall) {
    set_backups_made(0);
    readers_test::write_file("GAME_1/BASE.DAT", readers_test::Bytes(100, 5));
    readers_test::write_file("KORBAK", readers_test::Bytes(3, 1));  // no folder can be made
    readers_test::write_file("STATE", readers_test::Bytes(3, 1));   // nor the player's own place
    const std::string kept_state = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
    setenv("XDG_STATE_HOME", (std::filesystem::current_path() / "STATE").string().c_str(), 1);
    ASSERT_EQ(load_bases("GAME_1\\"), 0);
    int16_t result = 0;
    Seen quiet = watch([&result] { result = save_bases("GAME_1\\"); }, 20);
    EXPECT_EQ(result, SAVE_NO_BACKUP);
    EXPECT_FALSE(quiet.box);
    EXPECT_EQ(readers_test::read_file("GAME_1/BASE.DAT"), readers_test::Bytes(100, 5));

    Seen seen = watch([] { show_backup_failure("GAME_1\\"); }, 20);
    EXPECT_TRUE(seen.box);
    EXPECT_TRUE(seen.text);
    EXPECT_GE(seen.frames, 20u);
    EXPECT_TRUE(seen.clicked);
    EXPECT_NE(std::string(last_game_file_message).find("GAME_1"), std::string::npos) << last_game_file_message;
    setenv("XDG_STATE_HOME", kept_state.c_str(), 1);
}

}  // namespace
