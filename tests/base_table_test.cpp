// The base table: refusal of damaged members with the loader's messages,
// the pictures of grid cells, and the shared animation of the kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers_test_util.h"
#include "resources/archive.h"
#include "resources/base_table.h"
#include "runtime/catalogue.h"

namespace {

using namespace readers_test;

struct KindSpec {
    int number, delay;
    std::vector<int> frames;
};

// Kinds 0 to 20, each showing picture 0 with a delay of 1.
std::vector<KindSpec> plain_kinds() {
    std::vector<KindSpec> k;
    for (int i = 0; i < 21; i++) k.push_back({i, 1, {0}});
    return k;
}

// Picture p is filled with p + 1.
Bytes make_base_table(int pictures, const std::vector<KindSpec>& kinds, int count_byte = -1) {
    Bytes out = {(uint8_t)(count_byte >= 0 ? count_byte : pictures)};
    for (const KindSpec& k : kinds) {
        out.insert(out.end(), {(uint8_t)k.number, (uint8_t)k.frames.size(), (uint8_t)k.delay});
        for (int f : k.frames) out.push_back((uint8_t)f);
    }
    for (int p = 0; p < pictures; p++) out.insert(out.end(), 512, (uint8_t)(p + 1));
    return out;
}

int picture_of(const uint8_t* picture) { return picture[0] == 0 ? -1 : picture[0] - 1; }

class BaseTableTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        write_file("TEST.MSG", make_catalogue(loader_texts()));
        ASSERT_EQ(load_catalogue("TEST.MSG"), 0);
    }
    void TearDown() override {
        release_base_table();
        archive_close();
        release_catalogue();
        ScratchDirTest::TearDown();
    }
    int16_t load(const Bytes& member, std::string* printed = nullptr) {
        archive_close();
        write_file("KORVADEN.PAK", make_archive({{"BASE.DAT", member}}));
        EXPECT_EQ(archive_open("KORVADEN.PAK"), 0);
        testing::internal::CaptureStdout();
        int16_t result = load_base_table("BASE.DAT");
        std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        return result;
    }
};

TEST_F(BaseTableTest, RefusesDamagedMembers) {
    std::vector<KindSpec> good = plain_kinds();
    good[3].frames = {0, 1, 2};
    Bytes whole = make_base_table(3, good);

    std::vector<KindSpec> out_of_order = good;
    out_of_order[2].number = 3;
    std::vector<KindSpec> too_many = good;
    too_many[5].frames = std::vector<int>(41, 0);
    std::vector<KindSpec> forty = good;
    forty[5].frames = std::vector<int>(40, 2);
    std::vector<KindSpec> no_picture = good;
    no_picture[20].frames = {3};

    const std::string damaged = "MISSING OR DAMAGED BASE.DAT IN KORVADEN.PAK\n";
    struct Case {
        const char* what;
        Bytes member;
        int16_t result;
        std::string printed;
    };
    const Case cases[] = {
        {"whole", whole, 0, ""},
        {"third kind numbered 3", make_base_table(3, out_of_order), 1, "OUT OF ORDER\n"},
        {"41 frames", make_base_table(3, too_many), 1, damaged},
        {"40 frames", make_base_table(3, forty), 0, ""},
        {"picture number equal to Q", make_base_table(3, no_picture), 1, damaged},
        {"127 pictures", make_base_table(127, good), 0, ""},
        {"Q of 128", make_base_table(3, good, 128), 1, damaged},
        {"Q of 255", make_base_table(3, good, 255), 1, damaged},
        {"one picture byte short", Bytes(whole.begin(), whole.end() - 1), 1, damaged},
        {"ends inside the kinds", Bytes(whole.begin(), whole.begin() + 30), 1, damaged},
        {"empty member", Bytes(), 1, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string printed;
        EXPECT_EQ(load(c.member, &printed), c.result);
        EXPECT_EQ(printed, c.printed);
        if (c.result != 0) {
            EXPECT_EQ(base_picture_count(), 0);
            EXPECT_EQ(picture_of(base_picture(0)), -1);
        }
    }

    archive_close();
    write_file("KORVADEN.PAK", make_archive({{"STORES.DAT", whole}}));
    ASSERT_EQ(archive_open("KORVADEN.PAK"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_base_table("BASE.DAT"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), damaged);
}

TEST_F(BaseTableTest, CellsShowTheCurrentFrameOfTheirKind) {
    std::vector<KindSpec> kinds = plain_kinds();
    for (int k = 0; k < 21; k++) kinds[k].frames = {k % 4};
    kinds[16] = {16, 1, {0, 1}};
    kinds[17] = {17, 2, {1, 2, 3}};
    kinds[18] = {18, 1, {3}};
    kinds[19] = {19, 3, {2, 0}};
    kinds[20] = {20, 2, {1, 3}};
    ASSERT_EQ(load(make_base_table(4, kinds)), 0);
    reset_base_animation();
    for (int v = 0; v < 16; v++) EXPECT_EQ(picture_of(cell_picture((uint8_t)v)), v % 4) << v;
    EXPECT_EQ(picture_of(cell_picture(255)), 1);
    for (int v : {20, 21, 100, 254}) EXPECT_EQ(picture_of(cell_picture((uint8_t)v)), -1) << v;

    // The four quarters go each by its own list; the empty cell by kind 20.
    struct Expect {
        int step;
        int q16, q17, q18, q19, empty;
    };
    const Expect expect[] = {
        {1, 1, 1, 3, 2, 1},
        {2, 0, 2, 3, 2, 3},
        {3, 1, 2, 3, 0, 3},
        {4, 0, 3, 3, 0, 1},
        {6, 0, 1, 3, 2, 3},
    };
    int step = 0;
    for (const Expect& e : expect) {
        while (step < e.step) tick_base_animation(), step++;
        SCOPED_TRACE(step);
        EXPECT_EQ(picture_of(cell_picture(16)), e.q16);
        EXPECT_EQ(picture_of(cell_picture(17)), e.q17);
        EXPECT_EQ(picture_of(cell_picture(18)), e.q18);
        EXPECT_EQ(picture_of(cell_picture(19)), e.q19);
        EXPECT_EQ(picture_of(cell_picture(255)), e.empty);
    }
}

TEST_F(BaseTableTest, ReportsChangesOfKindsWithMoreThanOneFrame) {
    std::vector<KindSpec> kinds = plain_kinds();
    kinds[0] = {0, 1, {0}};        // one frame, delay 1
    kinds[1] = {1, 1, {0, 1}};     // changes at every step
    kinds[2] = {2, 3, {0, 1, 0}};  // every third step
    kinds[3] = {3, 0, {0, 1}};     // delay 0: a full turn of the counter
    ASSERT_EQ(load(make_base_table(2, kinds)), 0);
    reset_base_animation();
    int changes[4] = {};
    int first_change_of_3 = 0;
    for (int step = 1; step <= 70000; step++) {
        tick_base_animation();
        for (int k = 0; k < 4; k++)
            if (base_kind_changed((int16_t)k)) changes[k]++;
        if (base_kind_changed(3) && !first_change_of_3) first_change_of_3 = step;
        if (step <= 9) {
            EXPECT_TRUE(base_kind_changed(1)) << step;
            EXPECT_EQ(base_kind_changed(2), step % 3 == 0) << step;
        }
    }
    EXPECT_EQ(changes[0], 0);
    EXPECT_EQ(changes[1], 70000);
    EXPECT_EQ(changes[2], 70000 / 3);
    EXPECT_EQ(first_change_of_3, 65536);
    EXPECT_EQ(base_kinds[3].current_frame, 1);
    EXPECT_FALSE(base_kind_changed(21));
    EXPECT_FALSE(base_kind_changed(-1));
}

}  // namespace
