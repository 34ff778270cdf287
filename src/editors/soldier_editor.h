// The soldier editor: one soldier of the current game at a time, its name,
// ten attributes, tally, armour and status; the soldier list and the
// actions menu open from it. SOLDIER.DAT is loaded when it opens and written
// only by its save button.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs until the save or exit button is used (Esc and the close box end the
// program through the event poll, writing nothing).
void run_soldier_editor(void);

// The editor's whole screen for the soldier, drawn within the clip
// rectangle: the soldier list and the actions menu repaint what they covered
// with it. `shown_choice` is the armour box that carries the pressed look;
// the armour strip is drawn only when the clip rectangle reaches it.
void draw_soldier_editor(int16_t soldier, uint8_t shown_choice);

// The soldier's status as the editor and the list show it in red: killed,
// one day or "<n> days" wounded, or empty.
void format_soldier_status(int16_t soldier, char* text, size_t size);
