// Hover regions: the strict hover test over a screen's table of regions and
// the status-line hint that goes with it.
#include "screen/regions.h"

#include "screen/polls.h"
#include "screen/video.h"

bool inside_strict(const Rect& r, int16_t x, int16_t y) {
    return r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2;
}

bool inside_rect(const Rect& r, int16_t x, int16_t y) {
    return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2;
}

int16_t find_region(const Region* table, int16_t count, int16_t x, int16_t y) {
    for (int16_t i = 0; i < count; i++) {
        if (inside_strict(table[i].rect, x, y)) return i;
    }
    return NO_REGION;
}

int16_t region_hint(const Region& region, bool disabled) {
    return disabled ? region.disabled_hint : region.hint;
}

int16_t hover_regions(const Region* table, int16_t count, RegionMask disabled, int16_t x, int16_t y) {
    int16_t index = find_region(table, count, x, y);
    int16_t hint = index == NO_REGION ? (int16_t)NO_HINT : region_hint(table[index], region_disabled(disabled, index));
    if (hint == NO_HINT) {
        clear_hint();
    } else {
        show_hint(hint);
    }
    return index;
}

void clip_to(const Rect& r) {
    if (r.x2 < r.x1) return;
    clip_x1 = r.x1;
    clip_y1 = r.y1;
    clip_x2 = r.x2;
    clip_y2 = r.y2;
}

void clip_to_screen(void) {
    clip_x1 = 0;
    clip_y1 = 0;
    clip_x2 = (int16_t)(screen_width - 1);
    clip_y2 = (int16_t)(screen_height - 1);
}
