// The built item catalogue STORES.DAT and base table BASE.DAT: their formats
// and limits, the animations of every listed item, and the builders mkstores
// and mkbasetab refusing faulty sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../tools/artlib/art_source.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// One member, read the way the program's loaders read it.
struct Table {
    bool ok = false;
    std::string why;
    int pictures = 0;
    int picture_size = 0;
    struct Entry {
        int number, frame_count, delay, loop_start, loop_end;
        std::vector<int> frames;
    };
    std::vector<Entry> entries;
    std::vector<uint8_t> area;

    const uint8_t* picture(int n) const { return &area[(size_t)n * picture_size]; }
};

Table parse_table(const std::vector<uint8_t>& b, int records, bool stores)
{
    Table t;
    t.picture_size = stores ? 384 : 512;
    size_t at = 0;
    if (b.empty()) {
        t.why = "empty";
        return t;
    }
    t.pictures = b[at++];
    for (int i = 0; i < records; i++) {
        size_t head = stores ? 5 : 3;
        if (at + head > b.size()) {
            t.why = "ends inside record " + std::to_string(i);
            return t;
        }
        Table::Entry e{};
        e.number = (int8_t)b[at];  // NOLINT(bugprone-signed-char-misuse): the byte is a signed number
        e.frame_count = b[at + 1];
        e.delay = b[at + 2];
        if (stores) {
            e.loop_start = b[at + 3];
            e.loop_end = b[at + 4];
        }
        at += head;
        for (int f = 0; f < e.frame_count; f++) {
            size_t width = stores ? 2 : 1;
            if (at + width > b.size()) {
                t.why = "ends inside a frame list";
                return t;
            }
            e.frames.push_back(stores ? b[at] | b[at + 1] << 8 : b[at]);
            at += width;
        }
        t.entries.push_back(e);
    }
    if (b.size() - at != (size_t)t.pictures * t.picture_size) {
        t.why = "picture area of " + std::to_string(b.size() - at) + " bytes for " + std::to_string(t.pictures) +
                " pictures";
        return t;
    }
    t.area.assign(b.begin() + (long)at, b.end());
    t.ok = true;
    return t;
}

// The two animation steps of the item catalogue, as the stores editor runs
// them (16-bit run-time fields).
struct Anim {
    int16_t frame = 0;
    int16_t countdown;
    const Table::Entry* e;
    explicit Anim(const Table::Entry& entry) : countdown((int16_t)entry.delay), e(&entry) {}
    bool step_settle()
    {
        if (frame == 0)
            return false;
        if (--countdown != 0)
            return false;
        countdown = (int16_t)e->delay;
        if (++frame >= e->frame_count)
            frame = 0;
        return true;
    }
    bool step_loop()
    {
        if (--countdown != 0)
            return false;
        countdown = (int16_t)e->delay;
        frame++;
        if (frame > e->loop_end || frame >= e->frame_count)
            frame = (int16_t)e->loop_start;
        return true;
    }
};

bool listed_item(int i) { return i <= 42 || (i >= 49 && i <= 61) || (i >= 65 && i <= 75) || (i >= 80 && i <= 95); }

class BuiltStores : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        stores = parse_table(read_bytes(fs::path(KOR_BUILD_DIR) / "data" / "STORES.DAT"), 100, true);
    }
    static Table stores;
};
Table BuiltStores::stores;

TEST_F(BuiltStores, FollowsTheMemberFormatWithinItsLimits)
{
    ASSERT_TRUE(stores.ok) << stores.why;
    EXPECT_LE(stores.pictures, 255);
    for (int i = 0; i < 100; i++) {
        const Table::Entry& e = stores.entries[i];
        EXPECT_EQ(e.number, i);
        EXPECT_LE(e.frame_count, 50) << "record " << i;
        for (int p : e.frames)
            EXPECT_LT(p, stores.pictures) << "record " << i;
        if (e.frame_count > 0) {
            EXPECT_LE(e.loop_start, e.loop_end) << "record " << i;
            EXPECT_LT(e.loop_end, e.frame_count) << "record " << i;
        }
    }
    // The other screens draw entries 0 to 2 of 43 and 44 and 0 to 19 of 45.
    EXPECT_GE(stores.entries[43].frame_count, 3);
    EXPECT_GE(stores.entries[44].frame_count, 3);
    EXPECT_GE(stores.entries[45].frame_count, 20);
}

// While pointed at, every listed item cycles through at least two different
// pictures within its loop; when the pointer leaves at any point of the loop,
// it plays on and comes to rest on frame 0 within one pass of its frame list.
TEST_F(BuiltStores, EveryListedItemLoopsAndSettlesOnItsRestFrame)
{
    ASSERT_TRUE(stores.ok) << stores.why;
    for (int i = 0; i < 100; i++) {
        if (!listed_item(i))
            continue;
        const Table::Entry& e = stores.entries[i];
        SCOPED_TRACE("record " + std::to_string(i));
        ASSERT_GE(e.frame_count, 2);
        ASSERT_GE(e.delay, 1);
        int period = (e.loop_end - e.loop_start + 1) * e.delay;
        for (int leave_after = 1; leave_after <= e.loop_end * e.delay + 2 * period; leave_after++) {
            Anim a(e);
            auto look = [&](int frame) {
                const uint8_t* p = stores.picture(e.frames[frame]);
                return std::vector<uint8_t>(p, p + 384);
            };
            std::set<std::vector<uint8_t>> shown{look(0)};
            for (int s = 0; s < leave_after; s++) {
                a.step_loop();
                shown.insert(look(a.frame));
            }
            if (leave_after > e.loop_end * e.delay + period) {
                EXPECT_GE(shown.size(), 2u) << "the loop shows only one picture";
            }
            int steps = 0;
            while (a.frame != 0 && steps <= e.frame_count * e.delay)
                a.step_settle(), steps++;
            EXPECT_EQ(a.frame, 0) << "left after " << leave_after << " steps, it does not settle";
            EXPECT_FALSE(a.step_settle());
        }
    }
}

TEST_F(BuiltStores, ListedItemsHaveRestPicturesOfTheirOwn)
{
    ASSERT_TRUE(stores.ok) << stores.why;
    std::set<std::vector<uint8_t>> seen;
    for (int i = 0; i < 100; i++) {
        if (!listed_item(i))
            continue;
        const uint8_t* p = stores.picture(stores.entries[i].frames[0]);
        std::vector<uint8_t> bytes(p, p + 384);
        EXPECT_TRUE(seen.insert(bytes).second) << "record " << i << " looks like an earlier item";
    }
}

class BuiltBaseTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bases = parse_table(read_bytes(fs::path(KOR_BUILD_DIR) / "data" / "BASE.DAT"), 21, false);
    }
    static Table bases;
};
Table BuiltBaseTable::bases;

TEST_F(BuiltBaseTable, FollowsTheMemberFormatWithinItsLimits)
{
    ASSERT_TRUE(bases.ok) << bases.why;
    EXPECT_LE(bases.pictures, 127);
    for (int k = 0; k < 21; k++) {
        const Table::Entry& e = bases.entries[k];
        SCOPED_TRACE("kind " + std::to_string(k));
        EXPECT_EQ(e.number, k);
        EXPECT_GE(e.frame_count, 1);
        EXPECT_LE(e.frame_count, 40);
        EXPECT_GE(e.delay, 1);  // 0 would stand still for 65536 steps
        for (int p : e.frames)
            EXPECT_LT(p, bases.pictures);
    }
}

TEST_F(BuiltBaseTable, EveryKindLooksDifferentAndAnimatedKindsChange)
{
    ASSERT_TRUE(bases.ok) << bases.why;
    std::set<std::vector<uint8_t>> seen;
    for (int k = 0; k < 21; k++) {
        const Table::Entry& e = bases.entries[k];
        const uint8_t* p = bases.picture(e.frames[0]);
        EXPECT_TRUE(seen.insert(std::vector<uint8_t>(p, p + 512)).second) << "kind " << k;
        std::set<std::vector<uint8_t>> pictures;
        for (int f : e.frames)
            pictures.insert(std::vector<uint8_t>(bases.picture(f), bases.picture(f) + 512));
        if (e.frame_count > 1) {
            EXPECT_GE(pictures.size(), 2u) << "kind " << k << " redraws without changing";
        }
    }
}

// The builders, on sources of our own.
std::string pictures_of(const std::string& name, int rows, char pixel = '.')
{
    std::string text = "picture " + name + "\n";
    for (int r = 0; r < rows; r++)
        text += std::string(32, pixel) + "\n";
    return text;
}

const std::string stores_head = "legend . 7\n" + pictures_of("a", 24) + "\n" + pictures_of("b", 24, '1') + "\n";

struct BadSource {
    const char* what;
    int kind;
    std::string text;
    const char* message;  // part of the expected message
    int line;             // the line it names, 0 for none
};

TEST(ArtBuilder, RefusesBadSourcesNamingTheLine)
{
    std::string many;  // 256 distinct pictures, all used by record 0 to 5
    for (int k = 0; k < 256; k++) {
        many += "picture p" + std::to_string(k) + " from a\npatch " + std::to_string(k % 32) + " " +
                std::to_string(k / 32) + "\n1\n";
    }
    for (int r = 0; r < 6; r++) {
        many += "record " + std::to_string(r) + "\nframes";
        for (int k = r * 43; k < r * 43 + 43 && k < 256; k++)
            many += " p" + std::to_string(k);
        many += "\n";
    }
    std::string fifty_one = stores_head + "record 3\nframes a*50\nframes b\n";
    const BadSource cases[] = {
        {"a row too wide", ART_STORES, "picture a\n" + std::string(33, '0') + "\n", "32 pixels wide", 2},
        {"too few rows", ART_STORES, pictures_of("a", 23, '0') + "record 0\n", "23 rows, not 24", 25},
        {"too many rows", ART_STORES, pictures_of("a", 25, '0'), "more than 24 rows", 26},
        {"an unknown pixel", ART_STORES, pictures_of("a", 24, '.'), "unknown pixel character", 2},
        {"an unknown picture", ART_STORES, stores_head + "record 1\nframes a c\n", "unknown picture c", 55},
        {"a record twice", ART_STORES, stores_head + "record 1\nframes a\nrecord 1\n", "defined twice", 56},
        {"record 100", ART_STORES, stores_head + "record 100\n", "0 to 99", 54},
        {"a loop past the frames", ART_STORES, stores_head + "record 2\nframes a b\nloop 1 2\n", "within the frame list",
         54},
        {"a loop backwards", ART_STORES, stores_head + "record 2\nframes a b\nloop 1 0\n", "within the frame list", 54},
        {"51 frames", ART_STORES, fifty_one, "more than 50 frames", 56},
        {"delay 0", ART_STORES, stores_head + "record 2\nframes a b\ndelay 0\n", "delay takes", 56},
        {"a patch outside", ART_STORES, stores_head + "picture c from a\npatch 30 0\n111\n", "outside the picture", 56},
        {"a duplicate name", ART_STORES, stores_head + pictures_of("a", 24, '0'), "defined twice", 54},
        {"more than 255 pictures", ART_STORES, stores_head + many, "more than 255 distinct pictures", 0},
        {"a modifier with no picture", ART_STORES, "recolour 1=2\n", "needs a picture", 1},
        {"an unknown keyword", ART_STORES, stores_head + "frame a\n", "unknown keyword", 54},
        {"a loop in the base table", ART_BASETAB, pictures_of("g", 32, '2') + "kind 0\nframes g\nloop 0 0\n",
         "no loop", 36},
        {"kind 21", ART_BASETAB, pictures_of("g", 32, '2') + "kind 21\n", "0 to 20", 34},
        {"a kind without frames", ART_BASETAB, pictures_of("g", 32, '2') + "kind 0\nframes g\n", "kind 1 has no frames",
         0},
    };
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.what);
        art_reset(c.kind);
        int failed = art_parse_text("bad.txt", c.text.c_str());
        if (!failed)
            failed = art_finish();
        ASSERT_EQ(failed, 1);
        EXPECT_NE(strstr(art_set.error, c.message), nullptr) << art_set.error;
        if (c.line) {
            EXPECT_NE(strstr(art_set.error, ("bad.txt:" + std::to_string(c.line) + ":").c_str()), nullptr)
                << art_set.error;
        }
    }
}

TEST(ArtBuilder, BuildsDerivedTiledAndSharedPictures)
{
    std::string text = "legend . 7\n"
                       "picture big tiles 2 1\n";
    for (int r = 0; r < 24; r++)
        text += std::string(32, '1') + std::string(32, '2') + "\n";
    text += "\npicture c from big_1\npatch 0 0\n4_5\nrecolour 4=6\nflip\n"
            "record 7 an item\nframes big_0 c*2 big_0\ndelay 4\nloop 1 2\n";
    art_reset(ART_STORES);
    ASSERT_EQ(art_parse_text("good.txt", text.c_str()), 0) << art_set.error;
    ASSERT_EQ(art_finish(), 0) << art_set.error;
    static uint8_t member[ART_MAX_MEMBER];
    size_t length = art_encode_member(member);
    Table t = parse_table(std::vector<uint8_t>(member, member + length), 100, true);
    ASSERT_TRUE(t.ok) << t.why;
    ASSERT_EQ(t.pictures, 2);  // big_1 is only a base, c shared by two frames
    const Table::Entry& e = t.entries[7];
    EXPECT_EQ(e.frames, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(e.delay, 4);
    EXPECT_EQ(e.loop_start, 1);
    EXPECT_EQ(e.loop_end, 2);
    EXPECT_EQ(t.entries[8].frame_count, 0);
    // Picture 1, row 0, after the flip: pixel 31 is 6, 30 is 2 (kept), 29 is
    // 5, the rest 2; planes 0 to 3 of the leftmost byte hold pixels 0 to 7.
    const uint8_t* row = t.picture(1);
    auto pixel = [&](int x) {
        int c = 0;
        for (int p = 0; p < 4; p++)
            c |= (row[p * 4 + x / 8] >> (7 - x % 8) & 1) << p;
        return c;
    };
    EXPECT_EQ(pixel(31), 6);
    EXPECT_EQ(pixel(30), 2);
    EXPECT_EQ(pixel(29), 5);
    EXPECT_EQ(pixel(0), 2);
    EXPECT_EQ(t.picture(0)[0], 0xFF);  // colour 1: plane 0 all set
    EXPECT_EQ(t.picture(0)[4], 0x00);
}

class ArtTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::string(KOR_BUILD_DIR) + "/art-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name.data();
    }
    void TearDown() override { fs::remove_all(dir); }
    int run(const char* tool, const std::string& args)
    {
        std::string command = std::string("\"") + KOR_BUILD_DIR + "/tools/" + tool + "\" " + args + " 2>\"" +
                              (dir / "err.txt").string() + "\"";
        return std::system(command.c_str());
    }
    fs::path dir;
};

// A refused source leaves the earlier output as it was and no temporary file.
TEST_F(ArtTool, RefusedSourceLeavesTheOutputAlone)
{
    write_text(dir / "good.txt", pictures_of("g", 32, '2') + "kind 0\nframes g\n");
    std::string kinds;
    for (int k = 1; k <= 20; k++)
        kinds += "kind " + std::to_string(k) + "\nframes g\n";
    write_text(dir / "more.txt", kinds);
    fs::path out = dir / "BASE.DAT";
    ASSERT_EQ(run("mkbasetab", "-o \"" + out.string() + "\" \"" + (dir / "good.txt").string() + "\" \"" +
                                  (dir / "more.txt").string() + "\""),
              0);
    std::vector<uint8_t> built = read_bytes(out);
    Table t = parse_table(built, 21, false);
    ASSERT_TRUE(t.ok) << t.why;
    EXPECT_EQ(t.pictures, 1);

    write_text(dir / "more.txt", kinds + "kind 20\n");
    EXPECT_NE(run("mkbasetab", "-o \"" + out.string() + "\" \"" + (dir / "good.txt").string() + "\" \"" +
                                  (dir / "more.txt").string() + "\""),
              0);
    EXPECT_EQ(read_bytes(out), built);
    EXPECT_FALSE(fs::exists(dir / "BASE.DAT.tmp"));
    std::vector<uint8_t> err_bytes = read_bytes(dir / "err.txt");
    std::string err(err_bytes.begin(), err_bytes.end());
    EXPECT_NE(err.find("more.txt:41: kind 20 is defined twice"), std::string::npos) << err;

    EXPECT_NE(run("mkstores", "-o \"" + (dir / "S.DAT").string() + "\" \"" + (dir / "missing.txt").string() + "\""),
              0);
    EXPECT_FALSE(fs::exists(dir / "S.DAT"));
}

}  // namespace
