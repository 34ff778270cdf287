// The funds in LIGLOB.DAT: reading them, and the rewrite through TEMP01.DAT
// that never loses the old file.
#include "platform/testing.h"
#include "savegame_test_util.h"

#include "savegame/funds.h"
#include "savegame/lock.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"

#include <algorithm>
#include <climits>

namespace {

using namespace savegame_test;

const fs::path liglob = "GAME_1/LIGLOB.DAT";

TEST_F(SaveDir, FundsAreWrittenLittleEndianAndTheRestIsKept) {
    struct Case {
        int32_t funds;
        Bytes bytes;
    };
    const Case cases[] = {
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {2147483647, {0xFF, 0xFF, 0xFF, 0x7F}},
        {(int32_t)0x80000000u, {0, 0, 0, 0x80}},
        {1234567, {0x87, 0xD6, 0x12, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.funds);
        Bytes file = varied_bytes(100, 61);
        write_file(dir / liglob, file);
        ASSERT_EQ(load_funds("GAME_1\\"), 0);
        set_funds(c.funds);
        ASSERT_EQ(save_funds("GAME_1\\"), 0);
        Bytes expected = file;
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin());
        EXPECT_EQ(read_file(dir / liglob), expected);
        EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"LIGLOB.DAT"});
        ASSERT_EQ(load_funds("GAME_1\\"), 0);
        int32_t read = 0;
        get_funds(&read);
        EXPECT_EQ(read, c.funds);
    }
}

// Up to the longest LIGLOB.DAT, the file is rewritten byte for byte; one
// longer is refused with its length (also a sparse one of 3 GiB, which is
// never read), and one grown past it since it was read is not rewritten.
TEST_F(SaveDirWithMessages, FundsRoundTripAtAnyLengthUpToTheLongest) {
    for (size_t n : {(size_t)4, (size_t)5, (size_t)141, (size_t)4099, (size_t)FUNDS_FILE_MAX}) {
        SCOPED_TRACE(n);
        Bytes file = varied_bytes(n, (unsigned)n);
        write_file(dir / liglob, file);
        ASSERT_EQ(load_funds("GAME_1\\"), 0);
        ASSERT_EQ(save_funds("GAME_1\\"), 0);
        EXPECT_EQ(read_file(dir / liglob), file);
    }
    for (uintmax_t n : {(uintmax_t)FUNDS_FILE_MAX + 1, (uintmax_t)3 << 30}) {
        SCOPED_TRACE(n);
        write_file(dir / liglob, varied_bytes(100, 9));
        fs::resize_file(dir / liglob, n);
        last_game_file_message[0] = 0;
        EXPECT_EQ(load_funds("GAME_1\\"), 2);
        EXPECT_TRUE(contains(last_game_file_message, "GAME_1\\LIGLOB.DAT")) << last_game_file_message;
        // The length as a long can tell it: on Windows a long has 32 bits,
        // and a longer file is told as the longest a long holds.
        const uintmax_t told = std::min(n, (uintmax_t)LONG_MAX);
        EXPECT_TRUE(contains(last_game_file_message, std::to_string(told) + " ")) << last_game_file_message;
    }
    const Bytes file = varied_bytes(141, 10);
    write_file(dir / liglob, file);
    ASSERT_EQ(load_funds("GAME_1\\"), 0);
    fs::resize_file(dir / liglob, (uintmax_t)FUNDS_FILE_MAX + 1);
    EXPECT_EQ(save_funds("GAME_1\\"), SAVE_NOT_READ);
    EXPECT_EQ(fs::file_size(dir / liglob), (uintmax_t)FUNDS_FILE_MAX + 1);
    EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"LIGLOB.DAT"});
}

TEST_F(SaveDir, ShortFundsFileBecomesFourBytes) {
    set_funds(0x11223344);
    write_file(dir / liglob, {0xAA, 0xBB});
    ASSERT_EQ(load_funds("GAME_1\\"), 0);
    int32_t funds;
    get_funds(&funds);
    EXPECT_EQ(funds, 0x1122BBAA);  // only the bytes the file has are replaced
    ASSERT_EQ(save_funds("GAME_1\\"), 0);
    EXPECT_EQ(read_file(dir / liglob), (Bytes{0xAA, 0xBB, 0x22, 0x11}));
}

TEST_F(SaveDir, LeftoverTemporaryFileIsReplaced) {
    write_file(dir / liglob, varied_bytes(50, 62));
    write_file(dir / "GAME_1" / "temp01.dat", varied_bytes(5000, 63));
    ASSERT_EQ(load_funds("GAME_1\\"), 0);
    set_funds(5);
    ASSERT_EQ(save_funds("GAME_1\\"), 0);
    EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"LIGLOB.DAT"});
    EXPECT_EQ(read_file(dir / liglob).size(), 50u);
}

TEST_F(SaveDir, FailedFundsSaveKeepsLiglob) {
    struct Case {
        DosFailOp op;
        int16_t result;
    };
    const Case cases[] = {
        {DOS_FAIL_CREATE, SAVE_NOT_CREATED}, {DOS_FAIL_OPEN_READ, SAVE_NOT_READ},
        {DOS_FAIL_WRITE, SAVE_NOT_WRITTEN},  {DOS_FAIL_SYNC, SAVE_NOT_WRITTEN},
        {DOS_FAIL_CLOSE, SAVE_NOT_READ},     {DOS_FAIL_RENAME, SAVE_NOT_REPLACED},
        {DOS_FAIL_SHORT_WRITE, SAVE_NOT_WRITTEN},
    };
    const Bytes file = varied_bytes(141, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        write_file(dir / liglob, file);
        ASSERT_EQ(load_funds("GAME_1\\"), 0);
        set_funds(-77);
        dos_inject_failure(c.op, 1);
        EXPECT_EQ(save_funds("GAME_1\\"), c.result);
        dos_clear_failures();
        EXPECT_EQ(read_file(dir / liglob), file);
        EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"LIGLOB.DAT"});
    }
    // A file gone since it was read is another program's change, which the
    // player is asked about (with no screen to ask on, the answer is no);
    // one never read cannot be rewritten.
    fs::remove(dir / liglob);
    EXPECT_EQ(save_funds("GAME_1\\"), SAVE_DECLINED);
    forget_reads();
    EXPECT_EQ(save_funds("GAME_1\\"), SAVE_NOT_READ);
    EXPECT_TRUE(names_in(dir / "GAME_1").empty());
}

TEST_F(SaveDirWithMessages, FailedFundsSaveNamesTheFile) {
    struct Case {
        DosFailOp op;
        const char* path;
    };
    const Case cases[] = {
        {DOS_FAIL_CREATE, "GAME_1\\TEMP01.DAT"}, {DOS_FAIL_OPEN_READ, "GAME_1\\LIGLOB.DAT"},
        {DOS_FAIL_SYNC, "GAME_1\\TEMP01.DAT"},   {DOS_FAIL_RENAME, "GAME_1\\LIGLOB.DAT"},
    };
    write_file(dir / liglob, varied_bytes(30, 66));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        last_game_file_message[0] = 0;
        ASSERT_EQ(load_funds("GAME_1\\"), 0);
        dos_inject_failure(c.op, 1);
        EXPECT_NE(save_funds("GAME_1\\"), 0);
        dos_clear_failures();
        EXPECT_TRUE(contains(last_game_file_message, std::string("Cannot create ") + c.path)) << last_game_file_message;
    }
    last_game_file_message[0] = 0;
    ASSERT_EQ(load_funds("GAME_1\\"), 0);
    ASSERT_EQ(save_funds("GAME_1\\"), 0);
    EXPECT_STREQ(last_game_file_message, "");
}

// When LIGLOB.DAT cannot be read and TEMP01.DAT could not be made either,
// the message names TEMP01.DAT: making it is the rewrite's first step.
// Finding that out changes nothing on the disk, not even a TEMP01.DAT left
// over from an earlier save.
TEST_F(SaveDirWithMessages, WhenBothFilesFailTheTemporaryFileIsNamed) {
    const Bytes file = varied_bytes(30, 67), leftover = varied_bytes(70, 68);
    struct Case {
        const char* what;
        bool liglob, temp_dir, temp_file;  // what lies in GAME_1
        std::vector<DosFailOp> failing;
        int16_t result;
        const char* named;
    };
    const Case cases[] = {
        {"no LIGLOB.DAT, a directory named TEMP01.DAT", false, true, false, {}, SAVE_NOT_CREATED, "TEMP01.DAT"},
        {"neither can be opened", true, false, false, {DOS_FAIL_OPEN_READ, DOS_FAIL_CREATE}, SAVE_NOT_CREATED,
         "TEMP01.DAT"},
        {"no LIGLOB.DAT alone", false, false, false, {}, SAVE_NOT_READ, "LIGLOB.DAT"},
        {"no LIGLOB.DAT, a TEMP01.DAT left over", false, false, true, {}, SAVE_NOT_READ, "LIGLOB.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "GAME_1");
        fs::create_directories(dir / "GAME_1");
        if (c.liglob) write_file(dir / liglob, file);
        if (c.temp_dir) fs::create_directories(dir / "GAME_1" / "TEMP01.DAT");
        if (c.temp_file) write_file(dir / "GAME_1" / "TEMP01.DAT", leftover);
        const std::set<std::string> before = names_in(dir / "GAME_1");
        set_funds(99);
        last_game_file_message[0] = 0;
        for (DosFailOp op : c.failing) dos_inject_failure(op, 1);
        EXPECT_EQ(save_funds("GAME_1\\"), c.result);
        dos_clear_failures();
        EXPECT_TRUE(contains(last_game_file_message, std::string("Cannot create GAME_1\\") + c.named))
            << last_game_file_message;
        EXPECT_EQ(names_in(dir / "GAME_1"), before);
        if (c.liglob) {
            EXPECT_EQ(read_file(dir / liglob), file);
        }
        if (c.temp_file) {
            EXPECT_EQ(read_file(dir / "GAME_1" / "TEMP01.DAT"), leftover);
        }
    }
}

TEST_F(SaveDir, FundsReplaceLiglobUnderItsOwnName) {
    write_file(dir / "game_1" / "liglob.dat", varied_bytes(20, 65));
    ASSERT_EQ(chmod((dir / "game_1" / "liglob.dat").string().c_str(), 0600), 0);
    ASSERT_EQ(load_funds("GAME_1\\"), 0);
    set_funds(0);
    ASSERT_EQ(save_funds("GAME_1\\"), 0);
    EXPECT_EQ(names_in(dir / "game_1"), std::set<std::string>{"liglob.dat"});
    Bytes saved = read_file(dir / "game_1" / "liglob.dat");
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 4), (Bytes{0, 0, 0, 0}));
#ifndef _WIN32  // Windows has no permission bits beyond the read-only attribute
    struct stat st;
    ASSERT_EQ(stat((dir / "game_1" / "liglob.dat").string().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

}  // namespace
