// The pseudo-random generator: its exact sequence from a seed, which the
// soldier editor's randomise and the game's own numbers rely on.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/random.h"

namespace {

std::vector<int> drawn(uint32_t seed, int n) {
    seed_random(seed);
    std::vector<int> out;
    for (int i = 0; i < n; i++) out.push_back(next_random());
    return out;
}

TEST(Random, ExactSequenceFromEachSeed) {
    // The sequence of the classic C library's rand() for the seed 1.
    EXPECT_EQ(drawn(1, 10), std::vector<int>({16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}));
    EXPECT_EQ(drawn(0, 5), std::vector<int>({0, 21468, 9988, 22117, 3498}));
    // Start-up seeds with the seconds of the time of day.
    EXPECT_EQ(drawn(59, 5), std::vector<int>({10420, 12117, 17406, 12772, 23510}));
    // The state wraps at 32 bits.
    EXPECT_EQ(drawn(0xFFFFFFFFu, 3), std::vector<int>({15929, 4409, 9862}));
    // Seeding again starts the same sequence over.
    EXPECT_EQ(drawn(1, 3), std::vector<int>({16838, 5758, 10113}));
}

}  // namespace
