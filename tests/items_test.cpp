// The item catalogue: its picture blocks, the refusal of damaged members
// with the loader's messages, and the two animation steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers_test_util.h"
#include "resources/archive.h"
#include "resources/items.h"
#include "runtime/catalogue.h"

namespace {

using namespace readers_test;

struct RecordSpec {
    int number;
    int frame_count, delay, loop_start, loop_end;
    std::vector<unsigned> frames;
};

// Records 0 to 99 with no frames unless changed.
std::vector<RecordSpec> plain_records() {
    std::vector<RecordSpec> r;
    for (int i = 0; i < 100; i++) r.push_back({i, 0, 1, 0, 0, {}});
    return r;
}

void set_frames(RecordSpec& r, int delay, int loop_start, int loop_end, std::vector<unsigned> frames) {
    r.frame_count = (int)frames.size(), r.delay = delay, r.loop_start = loop_start, r.loop_end = loop_end;
    r.frames = std::move(frames);
}

// Picture k begins with its number (low, high) and is filled with k + 1.
Bytes make_stores(int pictures, const std::vector<RecordSpec>& records) {
    Bytes out = {(uint8_t)pictures};
    for (const RecordSpec& r : records) {
        out.insert(out.end(), {(uint8_t)r.number, (uint8_t)r.frame_count, (uint8_t)r.delay, (uint8_t)r.loop_start,
                               (uint8_t)r.loop_end});
        for (unsigned f : r.frames) put16(out, f);
    }
    for (int k = 0; k < pictures; k++) {
        Bytes pic(384, (uint8_t)(k + 1));
        pic[0] = (uint8_t)(k & 0xFF), pic[1] = (uint8_t)(k >> 8);
        out.insert(out.end(), pic.begin(), pic.end());
    }
    return out;
}

class ItemsTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        write_file("TEST.MSG", make_catalogue(loader_texts()));
        ASSERT_EQ(load_catalogue("TEST.MSG"), 0);
    }
    void TearDown() override {
        release_item_catalogue();
        archive_close();
        release_catalogue();
        ScratchDirTest::TearDown();
    }
    int16_t load(const Bytes& member, std::string* printed = nullptr) {
        archive_close();
        write_file("KORVADEN.PAK", make_archive({{"STORES.DAT", member}}));
        EXPECT_EQ(archive_open("KORVADEN.PAK"), 0);
        testing::internal::CaptureStdout();
        int16_t result = load_item_catalogue("STORES.DAT");
        std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        return result;
    }
};

TEST_F(ItemsTest, LoadsRecordsAndPictures) {
    std::vector<RecordSpec> records = plain_records();
    set_frames(records[0], 4, 1, 2, {2, 0, 1});
    set_frames(records[99], 1, 0, 0, {1});
    std::string printed;
    ASSERT_EQ(load(make_stores(3, records), &printed), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(item_picture_count(), 3);
    const ItemRecord& r = item_records[0];
    EXPECT_EQ(r.frame_count, 3);
    EXPECT_EQ(r.frame_delay, 4);
    EXPECT_EQ(r.loop_start, 1);
    EXPECT_EQ(r.loop_end, 2);
    EXPECT_EQ(r.current_frame, 0);
    EXPECT_EQ(r.countdown, 4);
    EXPECT_EQ(r.shown_frame, -1);
    EXPECT_EQ(frame_picture(0, 0), 2);
    EXPECT_EQ(frame_picture(0, 2), 1);
    EXPECT_EQ(frame_picture(99, 0), 1);
    // Outside the frame list, and a record without frames.
    EXPECT_EQ(frame_picture(0, 3), 0);
    EXPECT_EQ(frame_picture(5, 0), 0);
    EXPECT_EQ(item_records[5].frame_count, 0);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(item_picture((int16_t)k)[0], k);
        EXPECT_EQ(item_picture((int16_t)k)[383], k + 1);
    }
    // A number without a picture gives a blank one.
    for (int16_t k : {3, 299, -1}) EXPECT_EQ(item_picture(k)[0] | item_picture(k)[383], 0) << k;
}

TEST_F(ItemsTest, HoldsPicturesInBlocksOf85) {
    struct Case {
        int pictures;
        std::vector<uint32_t> blocks;
    };
    const Case cases[] = {
        {0, {}},
        {85, {32640}},
        {86, {32640, 384}},
        {255, {32640, 32640, 32640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictures);
        std::vector<RecordSpec> records = plain_records();
        if (c.pictures > 0) set_frames(records[7], 1, 0, 0, {(unsigned)c.pictures - 1});
        ASSERT_EQ(load(make_stores(c.pictures, records)), 0);
        ASSERT_EQ(item_block_count(), (int16_t)c.blocks.size());
        for (size_t b = 0; b < c.blocks.size(); b++) EXPECT_EQ(item_block_size((int16_t)b), c.blocks[b]);
        for (int k = 0; k < c.pictures; k++) {
            const uint8_t* p = item_picture((int16_t)k);
            ASSERT_EQ(p[0] | p[1] << 8, k);
            ASSERT_EQ(p, item_block((int16_t)(k / 85)) + (k % 85) * 384);
        }
    }
    EXPECT_EQ(item_picture(85), item_block(1));  // picture 85 opens the second block
}

TEST_F(ItemsTest, RefusesDamagedMembers) {
    std::vector<RecordSpec> good = plain_records();
    set_frames(good[10], 2, 0, 1, {0, 4});
    Bytes whole = make_stores(5, good);

    std::vector<RecordSpec> out_of_order = good;
    out_of_order[2].number = 3;
    std::vector<RecordSpec> negative = good;
    negative[0].number = 0xFF;  // -1 as a signed byte
    std::vector<RecordSpec> too_many = good;
    set_frames(too_many[20], 1, 0, 0, std::vector<unsigned>(51, 0));
    std::vector<RecordSpec> fifty = good;
    set_frames(fifty[20], 1, 0, 0, std::vector<unsigned>(50, 1));
    std::vector<RecordSpec> no_picture = good;
    no_picture[10].frames[1] = 5;
    std::vector<RecordSpec> far_picture = good;
    far_picture[10].frames[1] = 0x0104;  // low byte 4 is a picture, the number is not

    const std::string damaged = "MISSING OR DAMAGED STORES.DAT IN KORVADEN.PAK\n";
    struct Case {
        const char* what;
        Bytes member;
        int16_t result;
        std::string printed;
    };
    const Case cases[] = {
        {"whole", whole, 0, ""},
        {"third record numbered 3", make_stores(5, out_of_order), 3, "OUT OF ORDER\n"},
        {"record numbered -1", make_stores(5, negative), 3, "OUT OF ORDER\n"},
        {"51 frames", make_stores(5, too_many), 1, damaged},
        {"50 frames", make_stores(5, fifty), 0, ""},
        {"picture number equal to P", make_stores(5, no_picture), 1, damaged},
        {"picture number with a high byte", make_stores(5, far_picture), 1, damaged},
        {"one picture byte short", Bytes(whole.begin(), whole.end() - 1), 1, damaged},
        {"ends inside the records", Bytes(whole.begin(), whole.begin() + 200), 1, damaged},
        {"ends inside a frame list", Bytes(whole.begin(), whole.begin() + 1 + 50 + 6), 1, damaged},
        {"empty member", Bytes(), 1, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string printed;
        EXPECT_EQ(load(c.member, &printed), c.result);
        EXPECT_EQ(printed, c.printed);
        if (c.result != 0) {
            EXPECT_EQ(item_picture_count(), 0);
            EXPECT_EQ(item_block_count(), 0);
        }
    }

    archive_close();
    write_file("KORVADEN.PAK", make_archive({{"OTHER.DAT", whole}}));
    ASSERT_EQ(archive_open("KORVADEN.PAK"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_item_catalogue("STORES.DAT"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), damaged);
}

TEST_F(ItemsTest, LoopsWhilePointedAtAndSettlesAfterwards) {
    std::vector<RecordSpec> records = plain_records();
    set_frames(records[30], 3, 2, 4, {0, 1, 2, 3, 4, 5});
    ASSERT_EQ(load(make_stores(6, records)), 0);

    // Pointed at: a change every third step, 1 2 3 4 2 3 4.
    std::vector<int> changes;
    for (int step = 1; step <= 21; step++) {
        bool changed = step_loop(30);
        EXPECT_EQ(changed, step % 3 == 0) << step;
        if (changed) changes.push_back(item_records[30].current_frame);
    }
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 4, 2, 3, 4}));

    // Left at frame 4: plays on 5, 0 and stops there.
    changes.clear();
    for (int step = 1; step <= 30; step++)
        if (step_settle(30)) changes.push_back(item_records[30].current_frame);
    EXPECT_EQ(changes, (std::vector<int>{5, 0}));
    EXPECT_EQ(item_records[30].current_frame, 0);

    // Frame 0 at rest: settling does nothing.
    EXPECT_FALSE(step_settle(30));
    EXPECT_FALSE(step_settle(-1));
    EXPECT_FALSE(step_loop(100));
}

TEST_F(ItemsTest, FrameDelayZeroWaitsAFullTurnOfTheCounter) {
    std::vector<RecordSpec> records = plain_records();
    set_frames(records[1], 0, 0, 1, {0, 1});
    ASSERT_EQ(load(make_stores(2, records)), 0);
    int first_change = 0;
    for (int step = 1; step <= 70000 && !first_change; step++)
        if (step_loop(1)) first_change = step;
    EXPECT_EQ(first_change, 65536);
    EXPECT_EQ(item_records[1].current_frame, 1);
}

TEST_F(ItemsTest, RecordWithoutFramesStaysOnItsLoopStart) {
    // A record with no frames steps without reading outside its list.
    std::vector<RecordSpec> records = plain_records();
    records[4].delay = 1;
    records[4].loop_start = 200;
    records[4].loop_end = 250;
    ASSERT_EQ(load(make_stores(1, records)), 0);
    step_loop(4);
    EXPECT_EQ(item_records[4].current_frame, 200);
    EXPECT_EQ(frame_picture(4, item_records[4].current_frame), 0);
    step_settle(4);
    EXPECT_EQ(item_records[4].current_frame, 0);
}

}  // namespace
