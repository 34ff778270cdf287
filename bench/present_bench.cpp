// Presenting a frame: the four planes expanded to 32-bit pixels with the
// pointer drawn over them, against a plain memcpy of as many output bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <memory>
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

// The main menu's area (x 100 to 539, rows 100 to 379) into the save area
// and back, as the menu keeps and restores it, against a memcpy of as many
// plane bytes (56 bytes a row, 280 rows, four planes, both ways).
void BM_MenuAreaSaveAndRestore(benchmark::State& state) {
    prepare_screen();
    for (auto _ : state) {
        clip_y2 = 818;
        copy_block_aligned(100, 100, 100, 500, 440, 280);
        copy_block_aligned(100, 500, 100, 100, 440, 280);
        clip_y2 = 479;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 2 * 56 * 280 * 4);
}
BENCHMARK(BM_MenuAreaSaveAndRestore);

void BM_MemcpyMenuAreaBytes(benchmark::State& state) {
    std::vector<uint8_t> in(2 * 56 * 280 * 4, 0x5A), out(in.size());
    for (auto _ : state) {
        memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_MemcpyMenuAreaBytes);

// The whole width of the save area copied in one go.
void BM_SaveAreaCopy(benchmark::State& state) {
    prepare_screen();
    for (auto _ : state) {
        clip_y2 = 818;
        copy_block_aligned(0, 100, 0, 500, 640, 290);
        clip_y2 = 479;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 80 * 290 * 4);
}
BENCHMARK(BM_SaveAreaCopy);

// What a moving pointer costs to present: its old and new squares found
// and expanded, nothing else.
void BM_PresentPointerMove(benchmark::State& state) {
    prepare_screen();
    std::vector<uint32_t> out(640 * 480);
    uint32_t argb[16];
    for (int i = 0; i < 16; i++) argb[i] = 0xFF000000u | (uint32_t)i * 0x101010u;
    int16_t x = 100;
    take_screen_changes(&*std::make_unique<ScreenChanges>());
    for (auto _ : state) {
        x = (int16_t)(x == 100 ? 104 : 100);
        move_pointer(x, 200);
        ScreenChanges changes;
        take_screen_changes(&changes);
        for (int i = 0; i < changes.count; i++) expand_screen_rect_argb(out.data(), 640, argb, changes.rects[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentPointerMove);

}  // namespace

// Runs the benchmarks as usual, then prints the figures that have targets
// as ratios of the same run.
namespace {

struct RatioReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) ns[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void ratio(const char* what, const char* a, const char* b, double target) {
        if (!ns.count(a) || !ns.count(b) || ns[b] <= 0) return;
        double r = ns[a] / ns[b];
        printf("%-60s %5.2f (target at most %.0f)%s\n", what, r, target, r <= target ? "" : "  MISSED");
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ratio("full frame expanded, against a memcpy of its output bytes", "BM_ExpandScreen", "BM_MemcpyFrame", 2);
    reporter.ratio("menu area kept and restored, against a memcpy of its bytes", "BM_MenuAreaSaveAndRestore",
                   "BM_MemcpyMenuAreaBytes", 4);
    benchmark::Shutdown();
    return 0;
}
