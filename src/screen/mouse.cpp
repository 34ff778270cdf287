// The mouse and the pointer shapes.
#include "screen/mouse.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "resources/archive.h"

uint8_t pointer_kind;

namespace {

enum { CACHE_SLOTS = 16, NAME_SIZE = 80, SHAPE_SIZE = 64 };

struct PointerSlot {
    char name[NAME_SIZE];
    uint8_t shape[SHAPE_SIZE];
};

PointerSlot pointer_cache[CACHE_SLOTS];
int next_slot;
uint8_t* arrow_memory;  // the arrow's work memory, reserved on first use

const uint16_t arrow_and[16] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0x787F, 0xF87F, 0xFC7F,
};
const uint16_t arrow_xor[16] = {
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};

void give_shape(const uint8_t* bytes, int16_t hot_x, int16_t hot_y) {
    uint16_t mask[32];
    for (int i = 0; i < 32; i++) mask[i] = (uint16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
    mouse_driver_set_shape(mask, hot_x, hot_y);
}

int find_slot(const char* name) {
    for (int i = 0; i < CACHE_SLOTS; i++) {
        if (strcmp(pointer_cache[i].name, name) == 0 && pointer_cache[i].name[0]) return i;
    }
    return -1;
}

// Takes the slot at the next index for `name` with `shape`.
int fill_slot(const char* name, const uint8_t* shape) {
    int slot = next_slot;
    memcpy(pointer_cache[slot].shape, shape, SHAPE_SIZE);
    strncpy(pointer_cache[slot].name, name, NAME_SIZE - 1);
    pointer_cache[slot].name[NAME_SIZE - 1] = 0;
    next_slot = (next_slot + 1) % CACHE_SLOTS;
    return slot;
}

}  // namespace

void reset_pointer_state(void) {
    for (PointerSlot& s : pointer_cache) s.name[0] = 0;
    next_slot = 0;
    free(arrow_memory);
    arrow_memory = nullptr;
}

int16_t detect_mouse(void) {
    return (int16_t)mouse_driver_reset();
}

void show_pointer(void) {
    mouse_driver_show();
}

void hide_pointer(void) {
    mouse_driver_hide();
}

MouseState read_mouse(void) {
    MouseState m;
    mouse_driver_read(&m.x, &m.y, &m.buttons);
    return m;
}

MouseState peek_mouse(void) {
    MouseState m;
    mouse_driver_peek(&m.x, &m.y, &m.buttons);
    return m;
}

void give_back_tap(void) {
    mouse_driver_give_back();
}

void limit_pointer_x(int16_t min_x, int16_t max_x) {
    mouse_driver_limit_x(min_x, max_x);
}

void limit_pointer_y(int16_t min_y, int16_t max_y) {
    mouse_driver_limit_y(min_y, max_y);
}

void move_pointer(int16_t x, int16_t y) {
    mouse_driver_move(x, y);
}

int16_t set_arrow_pointer(void) {
    if (!arrow_memory) {
        arrow_memory = (uint8_t*)malloc(512);
        if (!arrow_memory) return -1;
    }
    uint8_t* shape = arrow_memory;
    for (int i = 0; i < 16; i++) {
        shape[2 * i] = (uint8_t)(arrow_and[i] & 0xFF);
        shape[2 * i + 1] = (uint8_t)(arrow_and[i] >> 8);
        shape[32 + 2 * i] = (uint8_t)(arrow_xor[i] & 0xFF);
        shape[32 + 2 * i + 1] = (uint8_t)(arrow_xor[i] >> 8);
    }
    give_shape(shape, 0, 0);
    return 1;
}

int16_t set_pointer_from_archive(const char* name, int16_t hot_x, int16_t hot_y) {
    int slot = find_slot(name);
    if (slot < 0) {
        int16_t entry;
        if (archive_find(name, &entry) != 0) return 255;
        uint8_t shape[SHAPE_SIZE];
        // A cursor member shorter than a whole shape is refused like a missing one.
        bool whole = archive_size(entry) >= SHAPE_SIZE && archive_read_block(shape, SHAPE_SIZE, entry) == 1;
        archive_close_entry(entry);
        if (!whole) return 255;
        slot = fill_slot(name, shape);
    }
    give_shape(pointer_cache[slot].shape, hot_x, hot_y);
    return (int16_t)(slot + 10);
}

int16_t set_pointer_from_file(const char* name, int16_t hot_x, int16_t hot_y) {
    int slot = find_slot(name);
    if (slot < 0) {
        DosFile* f = dos_open(name, "rb");
        if (!f) return 255;
        uint8_t shape[SHAPE_SIZE];
        bool whole = dos_read(shape, SHAPE_SIZE, f) == SHAPE_SIZE;
        dos_close(f);
        if (!whole) return 255;
        slot = fill_slot(name, shape);
    }
    give_shape(pointer_cache[slot].shape, hot_x, hot_y);
    return (int16_t)(slot + 10);
}

int16_t key_waiting(void) {
    return (int16_t)bios_key_ready();
}
