// korpack: packing files into an archive that the reader takes, listing and
// extracting its members, refusing bad input without leaving files behind,
// and drawing the contact sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "readers_test_util.h"
#include "resources/archive.h"

namespace {

using namespace readers_test;

const std::string korpack = std::string(KOR_BUILD_DIR) + "/tools/korpack";

class KorpackTest : public ScratchDirTest {
protected:
    std::string err;

    void TearDown() override {
        archive_close();
        ScratchDirTest::TearDown();
    }
    // Runs korpack with the arguments; its exit status. Standard error in err,
    // standard output in out.txt.
    int run(const std::string& args) {
        int status = std::system((korpack + " " + args + " >out.txt 2>err.txt").c_str());
        Bytes e = read_file("err.txt");
        err.assign(e.begin(), e.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out() {
        Bytes o = read_file("out.txt");
        return std::string(o.begin(), o.end());
    }
};

TEST_F(KorpackTest, PacksListsAndExtracts) {
    fs::create_directories("in/sub");
    write_file("in/trazo.fnt", bytes_of("font bytes"));
    write_file("in/sub/I-BEAM.CUR", Bytes(64, 0x5A));
    write_file("in/EMPTY", {});
    ASSERT_EQ(run("pack X.PAK in/trazo.fnt in/sub/I-BEAM.CUR in/EMPTY"), 0) << err;
    EXPECT_FALSE(fs::exists("X.PAK.tmp"));

    ASSERT_EQ(archive_open("X.PAK"), 0);
    ASSERT_EQ(archive_member_count(), 3);
    EXPECT_STREQ(archive_name(0), "TRAZO.FNT");
    EXPECT_STREQ(archive_name(1), "I-BEAM.CUR");
    EXPECT_STREQ(archive_name(2), "EMPTY");
    EXPECT_EQ(archive_offset(0), 2u + 3 * 21);
    EXPECT_EQ(archive_size(1), 64u);
    archive_close();

    ASSERT_EQ(run("list X.PAK"), 0) << err;
    EXPECT_NE(out().find("I-BEAM.CUR"), std::string::npos);
    EXPECT_NE(out().find("TRAZO.FNT"), std::string::npos);

    fs::create_directory("all");
    ASSERT_EQ(run("extract X.PAK all"), 0) << err;
    EXPECT_EQ(read_file("all/TRAZO.FNT"), bytes_of("font bytes"));
    EXPECT_EQ(read_file("all/I-BEAM.CUR"), Bytes(64, 0x5A));
    EXPECT_TRUE(fs::exists("all/EMPTY"));
    EXPECT_EQ(fs::file_size("all/EMPTY"), 0u);

    fs::create_directory("one");
    ASSERT_EQ(run("extract X.PAK one i-beam.cur i-beam.cur"), 0) << err;
    EXPECT_EQ(read_file("one/I-BEAM.CUR"), Bytes(64, 0x5A));
    EXPECT_FALSE(fs::exists("one/TRAZO.FNT"));

    // An unknown member: refused before anything is written.
    fs::create_directory("none");
    EXPECT_EQ(run("extract X.PAK none TRAZO.FNT NOSUCH.DAT"), 1);
    EXPECT_NE(err.find("NOSUCH.DAT"), std::string::npos);
    EXPECT_TRUE(fs::is_empty("none"));
    EXPECT_EQ(run("extract X.PAK nodir"), 1);
}

TEST_F(KorpackTest, RefusesBadInputAndKeepsTheOldArchive) {
    write_file("A.DAT", bytes_of("a"));
    fs::create_directory("b");
    write_file("b/a.dat", bytes_of("other a"));
    for (const char* name : {"TOOLONGNAME.DAT", "X.DATA", "A.B.C", "SP ACE.DAT", "DOT.", ".HIDDEN"})
        write_file(name, bytes_of("x"));
    std::string many;
    for (int i = 0; i < 33; i++) {
        std::string name = "M" + std::to_string(i);
        write_file(name, bytes_of("m"));
        many += " " + name;
    }
    ASSERT_EQ(run("pack OLD.PAK A.DAT"), 0) << err;
    Bytes old = read_file("OLD.PAK");

    struct Case {
        const char* args;
        const char* message;  // a piece of what is printed
    };
    const Case cases[] = {
        {"TOOLONGNAME.DAT", "8.3"},
        {"X.DATA", "8.3"},
        {"A.B.C", "8.3"},
        {"'SP ACE.DAT'", "8.3"},
        {"DOT.", "8.3"},
        {".HIDDEN", "8.3"},
        {"A.DAT b/a.dat", "second member"},
        {"NOSUCH.DAT", "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(std::string("pack OLD.PAK ") + c.args), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(read_file("OLD.PAK"), old);
        EXPECT_FALSE(fs::exists("OLD.PAK.tmp"));
    }
    EXPECT_EQ(run("pack OLD.PAK" + many), 1);
    EXPECT_NE(err.find("at most 32"), std::string::npos) << err;
    EXPECT_EQ(read_file("OLD.PAK"), old);

    // 32 members and no members are both archives.
    std::string thirty_two = many.substr(0, many.rfind(' '));
    EXPECT_EQ(run("pack MANY.PAK" + thirty_two), 0) << err;
    EXPECT_EQ(run("pack NONE.PAK"), 0) << err;
    ASSERT_EQ(archive_open("NONE.PAK"), 0);
    EXPECT_EQ(archive_member_count(), 0);
    archive_close();

    // A damaged archive is not listed, and a bad command prints the usage.
    Bytes damaged = old;
    damaged[0] = 40;
    write_file("BAD.PAK", damaged);
    EXPECT_EQ(run("list BAD.PAK"), 1);
    EXPECT_NE(err.find("not a valid archive"), std::string::npos);
    EXPECT_EQ(run("list MISSING.PAK"), 1);
    EXPECT_EQ(run("frobnicate"), 1);
    EXPECT_NE(err.find("usage"), std::string::npos);
}

TEST_F(KorpackTest, ExtractTakesOnlyPlainMemberNames) {
    // A name with a path in it must not write outside the directory.
    write_file("EVIL.PAK", make_archive({{"../ESCAPE", bytes_of("x")}, {"GOOD.DAT", bytes_of("g")}}));
    fs::create_directory("out");
    EXPECT_EQ(run("extract EVIL.PAK out"), 1);
    EXPECT_FALSE(fs::exists("ESCAPE"));
    EXPECT_EQ(read_file("out/GOOD.DAT"), bytes_of("g"));
}

TEST_F(KorpackTest, DrawsTheSheetOfTheBuiltArchiveAndReportsRefusedMembers) {
    fs::path built = fs::path(KOR_BUILD_DIR) / "data" / "KORVADEN.PAK";
    if (!fs::exists(built)) GTEST_SKIP() << "KORVADEN.PAK is not built";
    ASSERT_EQ(run("sheet " + built.string() + " sheet.png"), 0) << err;
    int width = 0, height = 0;
    uint8_t* rgb = nullptr;
    ASSERT_EQ(read_png_rgb("sheet.png", &width, &height, &rgb), 0);
    free(rgb);
    EXPECT_GE(width, 640);
    EXPECT_GE(height, 429);

    // A damaged item catalogue: the sheet is still drawn, the run fails.
    Bytes stores(1 + 100 * 5, 0);
    stores[1 + 5] = 7;  // record 1 numbered 7
    write_file("STORES.DAT", stores);
    ASSERT_EQ(run("pack D.PAK STORES.DAT"), 0) << err;
    EXPECT_EQ(run("sheet D.PAK damaged.png"), 1);
    EXPECT_NE(err.find("STORES.DAT"), std::string::npos) << err;
    EXPECT_TRUE(fs::exists("damaged.png"));
}

}  // namespace
