// Seeded pseudo-random numbers and value noise: the picture comes out the
// same on every build.
#include "mktitle.h"

#include <cmath>

static uint32_t random_state = 1;

void seed_noise(uint32_t seed)
{
    random_state = seed ? seed : 1;
}

uint32_t next_noise(void)
{
    // xorshift32
    uint32_t x = random_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    random_state = x;
    return x;
}

float random_unit(void)
{
    return (float)(next_noise() >> 8) / 16777216.0f;
}

static uint32_t hash_lattice(int x, int y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B1u;
    h ^= (uint32_t)x * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= (uint32_t)y * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

static float lattice_value(int x, int y, uint32_t seed)
{
    return (float)(hash_lattice(x, y, seed) >> 8) / 16777215.0f;
}

static float smooth_step(float t)
{
    return t * t * (3 - 2 * t);
}

float value_noise(float x, float y, uint32_t seed)
{
    int xi = (int)std::floor(x), yi = (int)std::floor(y);
    float tx = smooth_step(x - xi), ty = smooth_step(y - yi);
    float a = lattice_value(xi, yi, seed), b = lattice_value(xi + 1, yi, seed);
    float c = lattice_value(xi, yi + 1, seed), d = lattice_value(xi + 1, yi + 1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float fractal_noise(float x, float y, int octaves, uint32_t seed)
{
    float sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; i++) {
        sum += value_noise(x, y, seed + (uint32_t)i * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / total;
}
