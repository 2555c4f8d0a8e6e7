// Super2xSaI on the picture sizes the converter hands to the tool: an autotile block with its
// margins (48 x 68, doubled to 96 x 136), the same at 96 x 136, the stacked chip set strips
// (97 x 776) and a whole chip set sheet (480 x 256).

#include "tools/2xsai/super2xsai.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Pixel art stand-in: runs of a few colours, so the filter meets flat areas, edges and
// crossing diagonals as in real tiles.
imaging::TPixelImage PixelArt(int32_t width, int32_t height) {
    const imaging::ColourTriple colours[] = {{40, 120, 60},   {60, 160, 80}, {30, 90, 140},
                                             {200, 200, 210}, {20, 20, 30},  {90, 60, 150}};
    imaging::TPixelImage picture(width, height);
    uint32_t state = 2463534242u;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Mostly the colour of the pixel above or to the left, now and then a new one.
            if (state % 4 == 0 || (x == 0 && y == 0))
                picture.Pixel(x, y) = colours[(state >> 8) % 6];
            else if ((state & 4) && y > 0)
                picture.Pixel(x, y) = picture.Pixel(x, y - 1);
            else
                picture.Pixel(x, y) = x > 0 ? picture.Pixel(x - 1, y) : picture.Pixel(x, y - 1);
        }
    return picture;
}

void BM_Super2xSaI(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    const imaging::TPixelImage source = PixelArt(width, height);
    for (auto _ : state) {
        imaging::TPixelImage doubled = twoxsai::Super2xSaI(source);
        twoxsai::AlignRows(doubled);
        benchmark::DoNotOptimize(doubled.Bits());
    }
    // items: source pixels
    state.SetItemsProcessed(state.iterations() * int64_t{width} * height);
}
BENCHMARK(BM_Super2xSaI)
    ->Args({48, 68})
    ->Args({96, 136})
    ->Args({97, 776})
    ->Args({480, 256})
    ->Unit(benchmark::kMicrosecond);

} // namespace
