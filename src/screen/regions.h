// Rectangles and hover regions: the shape in which every screen lays out
// the elements the pointer can hover over and click. A screen keeps one
// constant table of regions at the top of its file; its loop asks which
// region the pointer is over, shows that region's hint and, on a press,
// tracks it and carries out the region's action.
#pragma once

#include <cstdint>

// (x1, y1, x2, y2) in pixels with inclusive corners.
struct Rect {
    int16_t x1, y1, x2, y2;
};

// A rectangle with x2 < x1: "none" (for a region that repaints nothing).
inline constexpr Rect NO_RECT = {0, 0, -1, -1};

enum { NO_HINT = -1, NO_REGION = -1 };

struct Region {
    // Pressed and tracked on this rectangle; hovered strictly inside it
    // (x1 < x < x2, y1 < y < y2), so its border belongs to no region.
    Rect rect;
    // The message shown in the status line while hovered; NO_HINT empties it.
    int16_t hint;
    // What a click does: a code of the screen's own, read by its loop.
    int16_t action;
    // What the caller repaints after the action has run (NO_RECT: nothing).
    Rect restore;
    // The hint shown instead of `hint` while the region is disabled (an
    // unavailable slot, a missing base's tab, a paste with nothing to paste).
    // A disabled region is shown greyed by its screen and has no action.
    int16_t disabled_hint;
};

// A region with nothing to repaint after its action and no hint of its own
// while disabled: the common case of a layout table's row.
constexpr Region make_region(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t hint, int16_t action = 0) {
    return Region{{x1, y1, x2, y2}, hint, action, NO_RECT, NO_HINT};
}
constexpr Region make_region(const Rect& r, int16_t hint, int16_t action = 0) {
    return Region{r, hint, action, NO_RECT, NO_HINT};
}

// The rectangle one pixel inside: a button's face, where its pressed and
// raised looks are drawn.
constexpr Rect inner_rect(const Rect& r) {
    return Rect{(int16_t)(r.x1 + 1), (int16_t)(r.y1 + 1), (int16_t)(r.x2 - 1), (int16_t)(r.y2 - 1)};
}

// Which regions of a table are disabled right now: bit i stands for the
// table's region i. Each screen keeps its own and changes it as its state
// changes; tables never hold more than 64 regions.
typedef uint64_t RegionMask;

inline bool region_disabled(RegionMask disabled, int16_t index) {
    return index >= 0 && index < 64 && (disabled >> index & 1) != 0;
}
inline RegionMask set_region_disabled(RegionMask disabled, int16_t index, bool off) {
    RegionMask bit = (RegionMask)1 << index;
    return off ? (disabled | bit) : (disabled & ~bit);
}

// Strictly inside (the hover test) and inclusively inside (the press and
// the text-cursor zones).
bool inside_strict(const Rect& r, int16_t x, int16_t y);
bool inside_rect(const Rect& r, int16_t x, int16_t y);

// The first region of the table (in table order) whose rectangle strictly
// contains (x, y); NO_REGION when none does.
int16_t find_region(const Region* table, int16_t count, int16_t x, int16_t y);

// The hint of a region in its present state: disabled_hint while disabled.
int16_t region_hint(const Region& region, bool disabled);

// The hover step of a screen's loop: finds the region under (x, y), shows
// its hint (show_hint; NO_HINT clears the status line) or, over no region,
// clears the status line. Returns the region's index or NO_REGION.
int16_t hover_regions(const Region* table, int16_t count, RegionMask disabled, int16_t x, int16_t y);

// Sets the clip rectangle to r (nothing for NO_RECT) and back to the whole
// screen: for partial repaints of the area a region's action covered.
void clip_to(const Rect& r);
void clip_to_screen(void);
