// The engine's per-picture work: doubling, transparency, cropping a block, copy and paste of a
// strip, against a plain memcpy of the doubled picture's bytes as the floor.

#include "imaging/workspace.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace imaging;

namespace {

// Channels wrap through uint8_t. At (40, 10), red is 290 - 256 = 34, green is 30 and blue is 40.
void Paint(TPixelImage& img) {
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            img.Pixel(x, y) = ColourTriple{static_cast<uint8_t>(x * 7 + y),
                                           static_cast<uint8_t>(y * 3), static_cast<uint8_t>(x)};
}

// Every benchmark with Apply(Sizes) runs twice: range(0) is the width and range(1) the height.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({480, 256})->Args({640, 480});
}

void SetPixelsProcessed(benchmark::State& state, int64_t pixels) {
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_MemcpyFloor(benchmark::State& state) {
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    // These are the bytes of the doubled picture at 3 bytes per pixel; 480 x 256 gives 960 * 3 *
    // 512 = 1474560 bytes.
    std::vector<uint8_t> src(static_cast<size_t>(w) * 2 * 3 * h * 2), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Items count the doubled pixels, w * h * 4, the same unit as the resample benchmarks, so
    // their rates compare directly.
    SetPixelsProcessed(state, int64_t{w} * h * 4);
}
BENCHMARK(BM_MemcpyFloor)->Apply(Sizes);

void ResampleBench(benchmark::State& state, TResampleFilter filter, bool withAlpha) {
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    TPixelImage source(w, h);
    Paint(source);
    if (withAlpha) source.CreateAlpha();
    TWorkspace ws;
    TWorkspaceProc ip(&ws);
    for (auto _ : state) {
        // Restoring the source is kept out of the timing, so each timed Resample starts from the w
        // x h picture and not from the previous pass's result.
        state.PauseTiming();
        ws.Image() = source;
        ws.Refresh();
        state.ResumeTiming();
        ip.Resample(w * 2, h * 2, filter);
        benchmark::DoNotOptimize(ws.Image().Bits());
    }
    // Items per pass are the w * 2 by h * 2 output pixels.
    SetPixelsProcessed(state, int64_t{w} * h * 4);
}

void BM_ResampleNone(benchmark::State& state) { ResampleBench(state, rfNone, false); }
// The only difference from BM_ResampleNone is the alpha channel created on the source.
void BM_ResampleNoneAlpha(benchmark::State& state) { ResampleBench(state, rfNone, true); }
void BM_ResampleBilinear(benchmark::State& state) { ResampleBench(state, rfBilinear, false); }
BENCHMARK(BM_ResampleNone)->Apply(Sizes);
BENCHMARK(BM_ResampleNoneAlpha)->Apply(Sizes);
BENCHMARK(BM_ResampleBilinear)->Apply(Sizes);

void BM_SetTransparentColors(benchmark::State& state) {
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    TWorkspace ws(w, h);
    Paint(ws.Image());
    TWorkspaceProc ip(&ws);
    // The top-left colour is given as both colour arguments. The picture is not restored between
    // passes, so each pass works on the result of the one before.
    const ColourTriple key = ws.Image().Pixel(0, 0);
    for (auto _ : state) {
        ip.SetTransparentColors(key, key, 0);
        benchmark::DoNotOptimize(ws.Image().Alpha());
    }
    SetPixelsProcessed(state, int64_t{w} * h);
}
BENCHMARK(BM_SetTransparentColors)->Apply(Sizes);

void BM_CropSelBlock(benchmark::State& state) {
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    TPixelImage source(w, h);
    Paint(source);
    TWorkspace ws;
    for (auto _ : state) {
        state.PauseTiming();
        ws.Image() = source;
        ws.Refresh();
        state.ResumeTiming();
        // The last column 96 + 95 = 191, the last row 127 and the 96 * 128 count below describe a
        // 96 x 128 block. Both sizes have at least 192 columns and 128 rows.
        ws.Select(96, 0, 96 + 95, 127);
        ws.CropSel();
        benchmark::DoNotOptimize(ws.Image().Bits());
    }
    // Only the cropped block is counted, so the rates for the two sizes compare.
    SetPixelsProcessed(state, 96 * 128);
}
BENCHMARK(BM_CropSelBlock)->Apply(Sizes);

void BM_CopyPasteStrip(benchmark::State& state) {
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    TWorkspace src(w * 2, h * 2);
    Paint(src.Image());
    // The paste at row 1024 of 1536 puts the strip in the last 512 rows.
    TWorkspace dst(192, 1536);
    // Selecting and copying happen inside the loop, so every pass times the copy to the clip as
    // well as the paste.
    for (auto _ : state) {
        src.Select(0, 0, 192, 512);
        src.SelCopyToClip();
        dst.PointPasteFromClip(0, 1024);
        benchmark::DoNotOptimize(dst.Image().Bits());
    }
    SetPixelsProcessed(state, 192 * 512);
}
BENCHMARK(BM_CopyPasteStrip)->Apply(Sizes);

} // namespace
