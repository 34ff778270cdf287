// The item catalogue: loading STORES.DAT and the item animations.
//
// The member is a picture count P, 100 records (number, frame count, frame
// delay, loop start, loop end, then the frame list in 16-bit picture
// numbers) and P pictures of 384 bytes. The pictures are held in blocks of
// at most 85, so that no picture spans two blocks.
//
// A member is taken only whole and consistent: a record whose number is not
// its position is reported as out of order; one with more frames than a
// record holds, a picture number without a picture, or a member that ends
// before its last picture is reported as damaged.
#include "resources/items.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "resources/archive.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"

ItemRecord item_records[ITEM_RECORDS];

namespace {

enum { PICTURES_PER_BLOCK = ITEM_BLOCK_SIZE / ITEM_PICTURE_SIZE };

// The picture count is one byte: its largest value always fits the blocks.
static_assert(255 <= (int)ITEM_MAX_BLOCKS * (int)PICTURES_PER_BLOCK);

uint8_t* blocks[ITEM_MAX_BLOCKS];
uint32_t block_sizes[ITEM_MAX_BLOCKS];
int16_t block_count;
int16_t picture_count;
const uint8_t blank_picture[ITEM_PICTURE_SIZE] = {};

// Reads the 100 records into `records`; 0, or the load's result code
// (the failure printed).
int16_t read_records(int16_t entry, const char* name, int16_t pictures, ItemRecord* records) {
    for (int i = 0; i < ITEM_RECORDS; i++) {
        int16_t number = archive_read_byte(entry);
        if (number < 0) {
            print_member_message(143, name);
            return 1;
        }
        if ((int8_t)number != i) {
            console_printf("%s\n", message_text(MSG_ERROR));
            return 3;
        }
        int16_t head[4];
        for (int16_t& v : head) v = archive_read_byte(entry);
        ItemRecord& r = records[i];
        memset(&r, 0, sizeof r);
        r.frame_count = head[0], r.frame_delay = head[1], r.loop_start = head[2], r.loop_end = head[3];
        bool damaged = head[0] < 0 || head[1] < 0 || head[2] < 0 || head[3] < 0 || r.frame_count > ITEM_MAX_FRAMES;
        for (int f = 0; !damaged && f < r.frame_count; f++) {
            int16_t low = archive_read_byte(entry);
            int16_t high = archive_read_byte(entry);
            uint16_t picture = (uint16_t)(low | high << 8);
            damaged = low < 0 || high < 0 || picture >= (uint16_t)pictures;
            r.frames[f] = (int16_t)picture;
        }
        if (damaged) {
            print_member_message(143, name);
            return 1;
        }
        r.current_frame = 0;
        r.countdown = r.frame_delay;
        r.shown_frame = -1;
    }
    return 0;
}

// Reads the picture area into blocks; 0, or the load's result code.
int16_t read_pictures(int16_t entry, const char* name, int16_t pictures) {
    uint32_t total = (uint32_t)pictures * ITEM_PICTURE_SIZE;
    while (total > 0) {
        uint32_t size = total > ITEM_BLOCK_SIZE ? (uint32_t)ITEM_BLOCK_SIZE : total;
        uint8_t* block = (uint8_t*)malloc(size);
        if (!block) {
            print_member_message(82, name);
            return 1;
        }
        blocks[block_count] = block;
        block_sizes[block_count] = size;
        block_count++;
        if (archive_read_block(block, size, entry) != 1) {
            print_member_message(143, name);
            return 1;
        }
        total -= size;
    }
    return 0;
}

}  // namespace

int16_t load_item_catalogue(const char* name) {
    release_item_catalogue();
    int16_t entry;
    if (archive_find(name, &entry) != 0) {
        print_member_message(143, name);
        return 1;
    }
    static ItemRecord records[ITEM_RECORDS];
    int16_t result = 0;
    int16_t pictures = archive_read_byte(entry);
    if (pictures < 0) {
        print_member_message(143, name);
        result = 1;
    }
    if (result == 0) result = read_records(entry, name, pictures, records);
    if (result == 0) {
        // The pictures must all be there before any block is read.
        uint32_t consumed = 1;
        for (const ItemRecord& r : records) consumed += 5 + 2 * (uint32_t)r.frame_count;
        if (archive_size(entry) - consumed < (uint32_t)pictures * ITEM_PICTURE_SIZE) {
            print_member_message(143, name);
            result = 1;
        }
    }
    if (result == 0) result = read_pictures(entry, name, pictures);
    archive_close_entry(entry);
    if (result != 0) {
        release_item_catalogue();
        return result;
    }
    memcpy(item_records, records, sizeof item_records);
    picture_count = pictures;
    return 0;
}

void release_item_catalogue(void) {
    for (int b = 0; b < block_count; b++) free(blocks[b]);
    memset(blocks, 0, sizeof blocks);
    memset(block_sizes, 0, sizeof block_sizes);
    block_count = 0;
    picture_count = 0;
}

const uint8_t* item_picture(int16_t picture) {
    if (picture < 0 || picture >= picture_count) return blank_picture;
    return blocks[picture / PICTURES_PER_BLOCK] + (picture % PICTURES_PER_BLOCK) * ITEM_PICTURE_SIZE;
}

int16_t frame_picture(int16_t record, int16_t frame) {
    if (record < 0 || record >= ITEM_RECORDS) return 0;
    const ItemRecord& r = item_records[record];
    return frame >= 0 && frame < r.frame_count ? r.frames[frame] : 0;
}

bool step_settle(int16_t record) {
    if (record < 0 || record >= ITEM_RECORDS) return false;
    ItemRecord& r = item_records[record];
    if (r.current_frame == 0) return false;
    r.countdown = (int16_t)(r.countdown - 1);
    if (r.countdown != 0) return false;
    r.countdown = r.frame_delay;
    r.current_frame = (int16_t)(r.current_frame + 1);
    if (r.current_frame >= r.frame_count) r.current_frame = 0;
    return true;
}

bool step_loop(int16_t record) {
    if (record < 0 || record >= ITEM_RECORDS) return false;
    ItemRecord& r = item_records[record];
    r.countdown = (int16_t)(r.countdown - 1);
    if (r.countdown != 0) return false;
    r.countdown = r.frame_delay;
    int16_t before = r.current_frame;
    r.current_frame = (int16_t)(r.current_frame + 1);
    if (r.current_frame > r.loop_end || r.current_frame >= r.frame_count) r.current_frame = r.loop_start;
    return r.current_frame != before;
}

int16_t item_picture_count(void) {
    return picture_count;
}

int16_t item_block_count(void) {
    return block_count;
}

const uint8_t* item_block(int16_t block) {
    return block >= 0 && block < block_count ? blocks[block] : nullptr;
}

uint32_t item_block_size(int16_t block) {
    return block >= 0 && block < block_count ? block_sizes[block] : 0;
}
