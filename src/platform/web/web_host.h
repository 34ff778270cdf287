// Inside the host layer, in the browser: what the page does for the
// program beside its files (web/korfs.js has those).
#pragma once

#include <cstdint>

// Takes in the page's settings for this run (Module.korEnv) as environment
// variables, and wakes the waits below on the page's input.
void web_start(void);
// Sleeps until input comes to the page or `ms` milliseconds pass, giving
// the browser its turn meanwhile.
void web_wait_for_input(int ms);
// Shows the visible screen in the canvas as a screenshot shows it (the
// scripted backend's picture, which has no window of its own).
void web_show_screen(void);
// The scripted backend's steps: a frame passed (now and then the page
// gets its turn and the canvas the picture), a screenshot was written.
void web_script_frame(void);
void web_script_shot(const char* host_path);
