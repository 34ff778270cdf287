// Presenting a frame: the four planes expanded to 32-bit pixels with the
// pointer drawn over them, against a plain memcpy of as many output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/host.h"
#include "screen/mouse.h"
#include "screen/video.h"

namespace {

void prepare_screen() {
    use_headless_backend();
    set_video_mode(0x12);
    for (int i = 0; i < 480; i += 3) draw_line(0, (int16_t)i, 639, (int16_t)(479 - i), (int16_t)(i % 16));
    mouse_driver_reset();
    set_arrow_pointer();
    move_pointer(300, 200);
    show_pointer();
}

void BM_ExpandScreen(benchmark::State& state) {
    prepare_screen();
    std::vector<uint32_t> out(640 * 480);
    uint32_t argb[16];
    for (int i = 0; i < 16; i++) argb[i] = 0xFF000000u | (uint32_t)i * 0x101010u;
    for (auto _ : state) {
        expand_screen_argb(out.data(), 640, argb);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_ExpandScreen);

// The portable way alone (processors without SSSE3), rows only.
void BM_ExpandScreenPlain(benchmark::State& state) {
    prepare_screen();
    std::vector<uint32_t> out(640 * 480);
    uint32_t argb[16];
    for (int i = 0; i < 16; i++) argb[i] = 0xFF000000u | (uint32_t)i * 0x101010u;
    for (auto _ : state) {
        expand_screen_argb_by(0, out.data(), 640, argb);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_ExpandScreenPlain);

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> in(640 * 480, 0x12345678u), out(640 * 480);
    for (auto _ : state) {
        memcpy(out.data(), in.data(), 640 * 480 * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_MemcpyFrame);

void BM_ChangeCheck(benchmark::State& state) {
    prepare_screen();
    for (auto _ : state) benchmark::DoNotOptimize(screen_changed_since_present());
}
BENCHMARK(BM_ChangeCheck);

void BM_SaveAreaCopy(benchmark::State& state) {
    prepare_screen();
    for (auto _ : state) {
        clip_y2 = 818;
        copy_block_aligned(0, 100, 0, 500, 640, 290);
        clip_y2 = 479;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SaveAreaCopy);

}  // namespace

BENCHMARK_MAIN();
