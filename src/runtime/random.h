// The pseudo-random generator of the whole run, seeded once at start-up.
#pragma once

#include <cstdint>

void seed_random(uint32_t seed);
// 0 to 32767.
int16_t next_random(void);
