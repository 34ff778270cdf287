// Start-up and the settings it makes for the whole run.
#pragma once

#include <cstdint>

// The palette of the title picture, filled by load_picture.
extern uint8_t title_palette[768];
