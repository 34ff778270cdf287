// Scan codes of the PC keyboard for the keys both backends produce.
#pragma once

#include <cstdint>

// The scan code of a typed character on a US keyboard (0 when none).
uint8_t scan_code_of_character(uint8_t character);
