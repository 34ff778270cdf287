// The pseudo-random generator: a linear congruential one whose exact
// sequence the soldier editor's randomise relies on.
#include "runtime/random.h"

namespace {

uint32_t random_state;

}  // namespace

void seed_random(uint32_t seed) {
    random_state = seed;
}

int16_t next_random(void) {
    random_state = random_state * 1103515245u + 12345u;
    return (int16_t)((random_state >> 16) & 0x7FFF);
}
