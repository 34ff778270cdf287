// The lock of the game directory: let go on every path of a save that
// saves nothing (and while /RESTORE asks on the console), and waited for
// while another copy holds it, for as long as the wait lasts.
#include "platform/testing.h"
#include "savegame_test_util.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "savegame/backups.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/funds.h"
#include "savegame/lock.h"
#include "savegame/restore.h"
#include "savegame/soldiers.h"

using namespace savegame_test;

namespace {

// The calls under test take this relative path, while the cases reach the same files as
// GAME_1/..., so both depend on the current directory being the fixture's.
const char game[] = "GAME_1\\";

class Lock : public SaveDirWithMessages {
protected:
    void SetUp() override {
        // The base fixture is set up first because the next line already uses dir.
        SaveDirWithMessages::SetUp();
        ASSERT_TRUE(make_game(dir / "GAME_1", 1998));
        set_backups_made(0);
        forget_backups();
    }
};

// True when another holder can take the game directory's lock at once (a
// second lock of this process waits for the first as another process's
// would).
bool lock_is_free(void) {
    DosLock* lock = nullptr;
    if (dos_lock(".", 0, &lock) != 0) return false;
    // The probe gives back what it took; if it kept the lock, the save of the next case would have
    // to wait for it.
    dos_unlock(lock);
    return true;
}

TEST_F(Lock, IsFreeAfterEveryPathThatSavesNothing) {
    struct Case {
        const char* what;
        std::function<int16_t()> run;
        int16_t result;
    };
    // Flipping a bit makes the image differ from the file whatever the byte holds, so the save has
    // something to write. Byte 20 lies in the name of soldier 0, which starts at 16.
    auto changed_soldiers = [] {
        load_soldiers(game);
        soldier_buffer[20] ^= 1;
    };
    const Case cases[] = {
        {"another program changed the file",
         [&] {
             // The image is loaded first and the file changed afterwards, so the disk no longer
             // matches what was read when the save starts.
             changed_soldiers();
             Bytes b = read_file("GAME_1/SOLDIER.DAT");
             b[3] ^= 1;
             write_file("GAME_1/SOLDIER.DAT", b);
             return save_soldiers(game);
         },
         SAVE_DECLINED},
        {"no backup, and its box",
         [&] {
             changed_soldiers();
             write_file("KORBAK", Bytes{1});
             write_file(state, Bytes{1});
             int16_t result = save_soldiers(game);
             // The box is shown before the lock is checked, so a lock it left held would be found
             // too. The file named by state has to go here, since the loop clears only GAME_1 and
             // KORBAK.
             show_backup_failure(game);
             fs::remove("KORBAK");
             fs::remove(state);
             return result;
         },
         SAVE_NO_BACKUP},
        {"the file cannot be read",
         [&] {
             changed_soldiers();
             fs::remove("GAME_1/SOLDIER.DAT");
             fs::create_directory("GAME_1/SOLDIER.DAT");
             int16_t result = save_soldiers(game);
             fs::remove("GAME_1/SOLDIER.DAT");
             return result;
         },
         SAVE_UNREADABLE},
        {"the new file cannot be made",
         [&] {
             changed_soldiers();
             dos_inject_failure(DOS_FAIL_CREATE, 7);
             return save_soldiers(game);
         },
         SAVE_NOT_CREATED},
        {"the pair's second file cannot take its place",
         [&] {
             load_crafts(game);
             load_bases(game);
             base_buffer[95] ^= 1;
             dos_inject_failure(DOS_FAIL_RENAME, 8);
             return save_bases_and_crafts(game);
         },
         SAVE_NOT_REPLACED},
        {"the funds cannot be read",
         [&] {
             load_funds(game);
             // Set after load_funds, so that the first open for reading is one made by the save.
             dos_inject_failure(DOS_FAIL_OPEN_READ, 1);
             return save_funds(game);
         },
         SAVE_NOT_READ},
        {"a save cut short that cannot be put right",
         [&] {
             changed_soldiers();
             fs::create_directory("GAME_1/KORVADEN.JNL");
             int16_t result = save_soldiers(game);
             fs::remove("GAME_1/KORVADEN.JNL");
             return result;
         },
         SAVE_PENDING},
        {"a restore while the player is asked whether to put it back over a change",
         [&] {
             char made[BACKUP_PATH_SIZE], where[BACKUP_PATH_SIZE];
             back_up_game(game, made);
             // The files are remembered before BASE.DAT is changed. The other way round, the
             // change would belong to the remembered state and there would be nothing to ask
             // about.
             remember_game_files(game);
             Bytes b = read_file("GAME_1/BASE.DAT");
             b[3] ^= 1;
             write_file("GAME_1/BASE.DAT", b);
             return restore_backup_checked(game, made, where, 0);
         },
         RESTORE_CHANGED},
        {"a restore whose backup of the present state fails",
         [&] {
             char made[BACKUP_PATH_SIZE], where[BACKUP_PATH_SIZE];
             back_up_game(game, made);
             // Set only after back_up_game has finished, so that the failure meets the backup made
             // by the restore and not the one to be put back.
             dos_inject_failure(DOS_FAIL_RENAME_DIR, 1);
             return restore_backup(game, made, where);
         },
         RESTORE_NO_BACKUP},
    };
    const Files laid_out = game_state(dir / "GAME_1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases change files and leave backups behind, so the directory is laid out afresh
        // before each run.
        fs::remove_all("GAME_1");
        for (const auto& [f, bytes] : laid_out) write_file(dir / "GAME_1" / f, bytes);
        fs::remove_all("KORBAK");
        forget_backups();
        EXPECT_EQ(c.run(), c.result);
        dos_clear_failures();
        // The program's own flag and a real attempt to take the lock are checked separately,
        // because one could be right while the other is wrong.
        EXPECT_FALSE(game_lock_held());
        EXPECT_TRUE(lock_is_free());
    }
}

// Another copy that lets go of the lock within the wait is waited for.
TEST_F(Lock, AHolderThatLetsGoWithinTheWaitIsWaitedFor) {
    set_backups_made(1);
    ASSERT_EQ(load_soldiers(game), 0);
    soldier_buffer[20] ^= 1;
    std::atomic<bool> holding{false};
    std::thread other_copy([&] {
        DosLock* lock = nullptr;
        if (dos_lock(".", 0, &lock) != 0) return;
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // half the wait
        dos_unlock(lock);
    });
    while (!holding) std::this_thread::yield();
    // The save starts only once holding is set. Without that order it could take the lock before
    // the thread does and succeed without having waited.
    EXPECT_EQ(save_soldiers(game), SAVE_OK);
    // A std::thread destroyed before it is joined ends the whole program. The check above is
    // therefore an EXPECT, which goes on to this line after a failure, and not an ASSERT, which
    // would return.
    other_copy.join();
}
}  // namespace
