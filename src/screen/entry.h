// Entry fields: the modal text and number fields that run in the white
// value boxes of the editor screens. A field returns only when the user
// ends the edit:
//   1  a mouse button was pressed outside the field rectangle
//   2  Enter
//   3  Esc
//   4  Tab
// While it waits it blinks a text cursor (the font's glyph 221, drawn with
// xor_text in colour 15), switches the pointer between the arrow and the
// text cursor I-BEAM.CUR over its screen's text-cursor zones, keeps the
// clock running through the light event poll and, on the animated screens,
// runs the screen's frame hook once per pass. Every pass waits for one
// vertical retrace.
//
// On entry a field draws its box, then settles: it polls once, waits one
// retrace, throws away every waiting keystroke and waits until the mouse
// button that opened it is released. On return the clip rectangle and
// text_align are as they were on entry; pointer_kind and the pointer shape
// stay as the last pass left them.
//
// The family:
//   edit_text_field(text, n, rect)            soldier and funds screens:
//       zones = the field without its border, cursor from the pointer cache
//       or else a plain file I-BEAM.CUR, no hook
//   edit_text_field(text, n, rect, hook)      base or stores screen
//   edit_byte_field(value, rect)              soldier screen (0..255)
//   edit_byte_field(value, rect, hook)        base screen
//   edit_number_field(value, max, rect)       soldier screen
//   edit_number_field(value, max, rect, hook) stores screen
// All but the first read the text cursor from the resource archive and use
// the zone set of their screen (soldier_zones without a hook; base_zones or
// stores_zones as the hook's screen says).
//
// Text fields edit the caller's buffer in place (it holds n + 1 bytes); a
// text already longer than n enters whole and is only shortened by
// Backspace; printable codes 32..255 are appended while the text is
// shorter than n. Number fields edit a text copy of the value, shown
// centred: digits only, a lone 0 is replaced by the first digit, a digit
// that would make the value exceed the maximum is refused. Enter, Tab and
// a click outside store the typed value (0 for an empty text; a byte field
// stores the low 8 bits); Esc leaves the caller's value as it was. Either
// way the box is drawn again with the value the caller now holds.
#pragma once

#include <cstdint>

#include "screen/regions.h"

enum { FIELD_CLICK_OUTSIDE = 1, FIELD_ENTER = 2, FIELD_ESC = 3, FIELD_TAB = 4 };

// Retraces between two toggles of the blinking text cursor. Start-up sets
// it to BLINK_PERIOD_DEFAULT.
enum { BLINK_PERIOD_DEFAULT = 35 };
extern int16_t blink_period;

// The text-cursor zones of the three screens with value boxes (inclusive
// rectangles; the pointer takes the text-cursor shape inside any of them).
// The editors' own loops switch the pointer over the same tables.
struct ZoneSet {
    const Rect* rects;
    int16_t count;
};
extern const ZoneSet soldier_zones;
extern const ZoneSet base_zones;
extern const ZoneSet stores_zones;

// The text cursor's pointer shape and hot spot.
#define TEXT_CURSOR_NAME "I-BEAM.CUR"
enum { TEXT_CURSOR_HOT_X = 3, TEXT_CURSOR_HOT_Y = 7 };

// Where the text-cursor shape is read from when it is not in the pointer
// cache yet.
enum CursorSource : uint8_t { CURSOR_FROM_ARCHIVE = 0, CURSOR_FROM_FILE = 1 };

// The pointer-shape step of every screen with value boxes: inside one of
// the zones and pointer_kind not POINTER_TEXT: the text cursor is set and
// pointer_kind = POINTER_TEXT (10); outside them and pointer_kind =
// POINTER_TEXT: the arrow is set and pointer_kind = POINTER_ARROW (1).
// Otherwise nothing changes. A missing cursor resource keeps the present
// shape; pointer_kind is recorded all the same.
void switch_text_pointer(const ZoneSet& zones, int16_t x, int16_t y,
                         CursorSource source = CURSOR_FROM_ARCHIVE);
// The same test on one rectangle (the plain text field's own zone).
void switch_text_pointer_in(const Rect& zone, int16_t x, int16_t y, CursorSource source);

// Frame hooks of the animated screens. A hook is called with a phase:
//   FRAME_STEP  before the retrace wait: advance the animation (the base
//               screen's animation step; the stores screen does nothing);
//   FRAME_DRAW  redraw what the animation changed, given the hook argument
//               and the last pointer position (the base screen's icons,
//               the stores screen's item list).
// In an entry field the base screen's hook draws after the blink test and
// the stores screen's right after the retrace wait; the repeat loop of the
// plus and minus buttons (editor kit) steps before and draws right after
// its retrace wait.
enum FramePhase : int16_t { FRAME_STEP = 0, FRAME_DRAW = 1 };
typedef void (*FrameHook)(int16_t phase, int16_t arg, int16_t x, int16_t y);

// The animated screen a hooked field belongs to: it chooses the zone set
// and where in the pass the hook draws.
enum AnimatedScreen : uint8_t { BASE_SCREEN = 1, STORES_SCREEN = 2 };

struct FieldHook {
    AnimatedScreen screen;
    FrameHook run;    // may be null: the field then only keeps the screen's zones
    int16_t arg;      // handed to every call (the base shown, the first item)
};

// Result 1 to 4 (above). n is the maximum length typed into the buffer.
int16_t edit_text_field(char* text, int16_t n, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t edit_text_field(char* text, int16_t n, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                        const FieldHook& hook);
// A 16-bit value typed from 0 to maximum (the typed text is compared as a
// 32-bit number, so long texts are refused correctly).
int16_t edit_number_field(int16_t* value, int16_t maximum, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t edit_number_field(int16_t* value, int16_t maximum, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                          const FieldHook& hook);
// An 8-bit value typed from 0 to 255.
int16_t edit_byte_field(uint8_t* value, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t edit_byte_field(uint8_t* value, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const FieldHook& hook);
