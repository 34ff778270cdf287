// The base table: loading BASE.DAT and the facility animations.
//
// The member is a picture count Q, 21 kind records (number, frame count,
// frame delay, then one byte per picture number) and Q pictures of 512
// bytes, held in one allocation. A member is taken only whole and
// consistent: a kind whose number is not its position is reported as out of
// order; more than 127 pictures, more frames than a kind holds, a picture
// number without a picture, or a member that ends before its last picture
// is reported as damaged.
#include "resources/base_table.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "resources/archive.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"

BaseKind base_kinds[BASE_KINDS];

namespace {

uint8_t* pictures;
int16_t picture_count;
const uint8_t blank_picture[BASE_PICTURE_SIZE] = {};

// Reads the 21 kinds; 0 or 1 (the failure printed).
int16_t read_kinds(int16_t entry, const char* name, int16_t count, BaseKind* kinds, uint32_t* consumed) {
    for (int i = 0; i < BASE_KINDS; i++) {
        int16_t number = archive_read_byte(entry);
        if (number >= 0 && (int8_t)number != i) {
            console_printf("%s\n", message_text(MSG_ERROR));
            return 1;
        }
        int16_t frames = archive_read_byte(entry);
        int16_t delay = archive_read_byte(entry);
        bool damaged = number < 0 || frames < 0 || delay < 0 || frames > BASE_MAX_FRAMES;
        BaseKind& k = kinds[i];
        memset(&k, 0, sizeof k);
        k.frame_count = frames;
        k.frame_delay = delay;
        for (int f = 0; !damaged && f < frames; f++) {
            int16_t picture = archive_read_byte(entry);
            damaged = picture < 0 || picture >= count;
            k.frames[f] = picture;
        }
        if (damaged) {
            print_member_message(143, name);
            return 1;
        }
        *consumed += 3 + (uint32_t)frames;
    }
    return 0;
}

}  // namespace

int16_t load_base_table(const char* name) {
    release_base_table();
    int16_t entry;
    if (archive_find(name, &entry) != 0) {
        print_member_message(143, name);
        return 1;
    }
    int16_t count = archive_read_byte(entry);
    if (count < 0 || count > BASE_MAX_PICTURES) {
        archive_close_entry(entry);
        print_member_message(143, name);
        return 1;
    }
    uint32_t bytes = (uint32_t)count * BASE_PICTURE_SIZE;
    uint8_t* area = (uint8_t*)malloc(bytes ? bytes : 1);
    if (!area) {
        archive_close_entry(entry);
        print_member_message(82, name);
        return 1;
    }
    static BaseKind kinds[BASE_KINDS];
    uint32_t consumed = 1;
    int16_t result = read_kinds(entry, name, count, kinds, &consumed);
    if (result == 0 && bytes > 0 &&
        (archive_size(entry) - consumed < bytes || archive_read_block(area, bytes, entry) != 1)) {
        print_member_message(143, name);
        result = 1;
    }
    archive_close_entry(entry);
    if (result != 0) {
        free(area);
        return result;
    }
    memcpy(base_kinds, kinds, sizeof base_kinds);
    pictures = area;
    picture_count = count;
    return 0;
}

void release_base_table(void) {
    free(pictures);
    pictures = nullptr;
    picture_count = 0;
}

void reset_base_animation(void) {
    for (BaseKind& k : base_kinds) {
        k.current_frame = 0;
        k.countdown = k.frame_delay;
    }
}

void tick_base_animation(void) {
    for (BaseKind& k : base_kinds) {
        k.countdown = (int16_t)(k.countdown - 1);
        if (k.countdown != 0) continue;
        k.countdown = k.frame_delay;
        k.current_frame = (int16_t)(k.current_frame + 1);
        if (k.current_frame >= k.frame_count) k.current_frame = 0;
    }
}

bool base_kind_changed(int16_t kind) {
    if (kind < 0 || kind >= BASE_KINDS) return false;
    const BaseKind& k = base_kinds[kind];
    return k.countdown == k.frame_delay && k.frame_count > 1;
}

const uint8_t* cell_picture(uint8_t value) {
    int kind = value == BASE_EMPTY_CELL ? 20 : value;
    if (kind > 20 || (kind == 20 && value != BASE_EMPTY_CELL)) return blank_picture;
    const BaseKind& k = base_kinds[kind];
    if (k.current_frame < 0 || k.current_frame >= k.frame_count) return blank_picture;
    return base_picture(k.frames[k.current_frame]);
}

int16_t base_picture_count(void) {
    return picture_count;
}

const uint8_t* base_picture(int16_t picture) {
    if (!pictures || picture < 0 || picture >= picture_count) return blank_picture;
    return pictures + picture * BASE_PICTURE_SIZE;
}
