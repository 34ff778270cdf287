// The archive reader: finding members, reading them byte by byte and in
// blocks with a read position each, and refusing damaged directories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers_test_util.h"
#include "resources/archive.h"

namespace {

using namespace readers_test;

class ArchiveTest : public ScratchDirTest {
protected:
    void TearDown() override {
        archive_close();
        ScratchDirTest::TearDown();
    }
    void open_members(const std::vector<Member>& members) {
        write_file("TEST.PAK", make_archive(members));
        ASSERT_EQ(archive_open("TEST.PAK"), 0);
    }
    int16_t find(const char* name) {
        int16_t entry = -1;
        EXPECT_EQ(archive_find(name, &entry), 0) << name;
        return entry;
    }
    std::string read_bytes(int16_t entry, int n) {
        std::string out;
        for (int i = 0; i < n; i++) {
            int16_t c = archive_read_byte(entry);
            if (c < 0) break;
            out += (char)c;
        }
        return out;
    }
};

TEST_F(ArchiveTest, FindsMembersWhateverTheCase) {
    open_members({{"TRAZO.FNT", bytes_of("font")}, {"i-beam.cur", bytes_of("cursor")}, {"EMPTY", {}}});
    EXPECT_EQ(archive_member_count(), 3);
    EXPECT_EQ(find("trazo.fnt"), 0);
    EXPECT_EQ(find("I-BEAM.CUR"), 1);
    EXPECT_EQ(find("Empty"), 2);
    EXPECT_EQ(archive_size(0), 4u);
    EXPECT_EQ(archive_size(1), 6u);
    int16_t entry = 99;
    EXPECT_EQ(archive_find("TRAZO", &entry), 1);
    EXPECT_EQ(archive_find("TRAZO.FNT.", &entry), 1);
    EXPECT_EQ(archive_find("A_NAME_OF_TWENTY_CH", &entry), 1);
    EXPECT_EQ(archive_find("A_NAME_OF_TWENTY_CHARS_AND_MORE", &entry), 1);
    EXPECT_EQ(entry, 99);
    // The directory keeps the names as stored, whatever was looked for.
    EXPECT_STREQ(archive_name(1), "i-beam.cur");
    // A member of size 0 gives nothing.
    EXPECT_EQ(archive_read_byte(2), -1);
    char buf[4];
    EXPECT_EQ(archive_read_block(buf, 4, 2), 0);
}

TEST_F(ArchiveTest, NamesEndAtTheirNul) {
    Bytes pak = make_archive({{"A.DAT", bytes_of("one")}, {"B.DAT", bytes_of("two")}});
    // Garbage after the NUL of the first name; the second fills all 13 bytes.
    memcpy(&pak[2 + 6], "XYZ", 3);
    memcpy(&pak[2 + 21], "ABCDEFGHIJKLM", 13);
    write_file("TEST.PAK", pak);
    ASSERT_EQ(archive_open("TEST.PAK"), 0);
    EXPECT_EQ(find("a.dat"), 0);
    EXPECT_EQ(find("ABCDEFGHIJKL"), 1);
    EXPECT_EQ(read_bytes(1, 10), "two");
}

TEST_F(ArchiveTest, EachMemberKeepsItsReadPosition) {
    open_members({{"A", bytes_of("abcdef")}, {"B", bytes_of("uvwxyz")}});
    int16_t a = find("A"), b = find("B");
    EXPECT_EQ(read_bytes(a, 2), "ab");
    EXPECT_EQ(read_bytes(b, 3), "uvw");
    EXPECT_EQ(read_bytes(a, 2), "cd");
    char block[8] = {};
    EXPECT_EQ(archive_read_block(block, 2, b), 1);
    EXPECT_EQ(std::string(block, 2), "xy");
    EXPECT_EQ(read_bytes(a, 1), "e");
    archive_close_entry(a);
    EXPECT_EQ(read_bytes(a, 1), "f");  // closing an entry keeps its position
    // Finding a member again starts it over.
    EXPECT_EQ(find("a"), a);
    EXPECT_EQ(read_bytes(a, 3), "abc");
}

TEST_F(ArchiveTest, BlockReadsStopAtTheMemberEnd) {
    open_members({{"A", bytes_of("0123456789")}, {"B", bytes_of("next")}});
    int16_t a = find("A");
    char block[16];
    memset(block, '.', sizeof block);
    EXPECT_EQ(archive_read_block(block, 4, a), 1);
    EXPECT_EQ(std::string(block, 4), "0123");
    // More than is left: the rest, and 1; nothing of the next member.
    EXPECT_EQ(archive_read_block(block, 16, a), 1);
    EXPECT_EQ(std::string(block, 7), "456789.");
    EXPECT_EQ(archive_read_block(block, 1, a), 0);
    EXPECT_EQ(archive_read_byte(a), -1);
    EXPECT_EQ(archive_read_byte(a), -1);
    // Exactly what is left.
    EXPECT_EQ(find("A"), a);
    EXPECT_EQ(archive_read_block(block, 10, a), 1);
    EXPECT_EQ(archive_read_block(block, 10, a), 0);
    // Entries that do not exist give nothing.
    EXPECT_EQ(archive_read_byte(-1), -1);
    EXPECT_EQ(archive_read_byte(2), -1);
    EXPECT_EQ(archive_read_block(block, 1, 32), 0);
    EXPECT_EQ(archive_size(5), 0u);
}

TEST_F(ArchiveTest, MemberAtTheStartOfTheFileReadsTheFileItself) {
    Bytes pak = make_archive({{"SELF", {}}, {"DATA", bytes_of("xyz")}});
    // SELF: offset 0, size 2 (the member count of the archive).
    pak[2 + 13] = 0, pak[2 + 17] = 2;
    write_file("TEST.PAK", pak);
    ASSERT_EQ(archive_open("TEST.PAK"), 0);
    int16_t self = find("SELF");
    EXPECT_EQ(archive_read_byte(self), 2);
    EXPECT_EQ(archive_read_byte(self), 0);
    EXPECT_EQ(read_bytes(find("DATA"), 3), "xyz");
}

TEST_F(ArchiveTest, RefusesDamagedDirectories) {
    std::vector<Member> members_32, members_33;
    for (int i = 0; i < 33; i++) {
        Member m{"M" + std::to_string(i), bytes_of("x")};
        if (i < 32) members_32.push_back(m);
        members_33.push_back(m);
    }
    Bytes two = make_archive({{"A", bytes_of("abc")}, {"B", bytes_of("def")}});
    Bytes offset_past = two;
    offset_past[2 + 21 + 13] = 200;  // B starts past the end
    Bytes size_past = two;
    size_past[2 + 21 + 17] = 4;  // B one byte too long
    Bytes huge_size = two;
    huge_size[2 + 17 + 3] = 0xFF;  // A's size near 4 GiB: offset + size wraps 32 bits
    Bytes count_past = two;
    count_past[0] = 3;  // a third entry would run past the end of the file

    struct Case {
        const char* what;
        Bytes file;
        int16_t result;
    };
    const Case cases[] = {
        {"two members", two, 0},
        {"32 members", make_archive(members_32), 0},
        {"no members", make_archive({}), 0},
        {"33 members", make_archive(members_33), 1},
        {"offset past the end", offset_past, 1},
        {"size past the end", size_past, 1},
        {"size wrapping 32 bits", huge_size, 1},
        {"directory past the end", count_past, 1},
        {"one byte", Bytes{1}, 1},
        {"empty file", Bytes(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("TEST.PAK", c.file);
        EXPECT_EQ(archive_open("TEST.PAK"), c.result);
        if (c.result != 0) {
            EXPECT_EQ(archive_member_count(), 0);
        }
        archive_close();
    }
    EXPECT_EQ(archive_open("NONE.PAK"), 1);
    int16_t entry;
    EXPECT_EQ(archive_find("A", &entry), 1);
}

}  // namespace
