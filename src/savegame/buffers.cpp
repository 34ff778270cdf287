// The four game-file buffers, allocated once at start-up and kept to the end.
#include <cstdlib>

#include "savegame/gamefile.h"

uint8_t* header_buffer = nullptr;
int32_t header_length = 0;
uint8_t* soldier_buffer = nullptr;
int32_t soldier_length = 0;
uint8_t* base_buffer = nullptr;
int32_t base_length = 0;
uint8_t* craft_buffer = nullptr;
int32_t craft_length = 0;

namespace {

int16_t alloc_one(uint8_t** buffer, int32_t* length, int32_t size) {
    if (!*buffer) *buffer = (uint8_t*)calloc((size_t)size, 1);
    *length = 0;
    return *buffer ? 0 : 1;
}

void free_one(uint8_t** buffer, int32_t* length) {
    free(*buffer);
    *buffer = nullptr;
    *length = 0;
}

}  // namespace

int16_t alloc_game_buffers(void) {
    if (alloc_one(&header_buffer, &header_length, HEADER_BUFFER_SIZE)) return 1;
    if (alloc_one(&soldier_buffer, &soldier_length, SOLDIER_BUFFER_SIZE)) return 1;
    if (alloc_one(&base_buffer, &base_length, BASE_BUFFER_SIZE)) return 1;
    if (alloc_one(&craft_buffer, &craft_length, CRAFT_BUFFER_SIZE)) return 1;
    return 0;
}

void free_game_buffers(void) {
    free_one(&header_buffer, &header_length);
    free_one(&soldier_buffer, &soldier_length);
    free_one(&base_buffer, &base_length);
    free_one(&craft_buffer, &craft_length);
}
