// Palette reduction of a converted picture at the largest size the converter writes
// (960 x 512): building the palette, and building it plus indexing every pixel as the PNG
// and BMP writers do.
#include "imaging/quantizer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using imaging::ColourTriple;
using imaging::TPixelImage;
using imaging::TQuantizer;

// Run also uses these as its indexing bounds, so each image it is given must be at least Width x
// Height.
constexpr int32_t Width = 960;
constexpr int32_t Height = 512;

// Flat areas of 200 colours, as in tile art: the exact method.
TPixelImage FewColours() {
    TPixelImage image(Width, Height);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            // c is constant over each 16 x 16 tile. Tile column 1, row 2 gives (7 + 26) % 200 =
            // 33, so the colour is (33, 222, 99). Because 255 - c differs for each c, there are at
            // most 200 colours. c * 3 wraps through uint8_t; for c = 199 it gives 597 - 512 = 85.
            const int32_t c = ((x / 16) * 7 + (y / 16) * 13) % 200;
            image.Pixel(x, y) = ColourTriple{static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c),
                                             static_cast<uint8_t>(c * 3)};
        }
    return image;
}

// Smooth shading with tens of thousands of colours: NeuQuant.
TPixelImage ManyColours() {
    TPixelImage image(Width, Height);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            image.Pixel(x, y) =
                ColourTriple{static_cast<uint8_t>(x / 4), static_cast<uint8_t>(y / 2),
                             static_cast<uint8_t>((x + y) / 6)};
    return image;
}

// A new quantizer is built on every pass, so the time always includes building the palette. If the
// image leads to a method other than expected, the run stops with an error rather than timing the
// other method.
void Run(benchmark::State& state, const TPixelImage& image, TQuantizer::TMethod expected,
         bool indexEveryPixel) {
    // The buffer holds the 256 entries the quantizer is asked for. It is reused on every pass.
    std::vector<ColourTriple> palette(256);
    for (auto _ : state) {
        TQuantizer q(image, 256, palette.data());
        if (q.Method() != expected) {
            state.SkipWithError("unexpected method");
            break;
        }
        // Summing the indices and passing the sum to DoNotOptimize keeps the lookups from being
        // removed.
        int64_t sum = 0;
        if (indexEveryPixel)
            for (int32_t y = 0; y < Height; ++y)
                for (int32_t x = 0; x < Width; ++x)
                    sum += q.ColorIndex(image.Pixel(x, y));
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(palette.data());
    }
}

void BM_QuantizerExactBuild(benchmark::State& state) {
    // A static local builds the image once, outside the timing, on the first run of this
    // benchmark.
    static const TPixelImage image = FewColours();
    Run(state, image, TQuantizer::TMethod::Exact, false);
}
void BM_QuantizerExactBuildAndIndex(benchmark::State& state) {
    static const TPixelImage image = FewColours();
    Run(state, image, TQuantizer::TMethod::Exact, true);
}
void BM_QuantizerNeuQuantBuild(benchmark::State& state) {
    static const TPixelImage image = ManyColours();
    Run(state, image, TQuantizer::TMethod::NeuQuant, false);
}
void BM_QuantizerNeuQuantBuildAndIndex(benchmark::State& state) {
    static const TPixelImage image = ManyColours();
    Run(state, image, TQuantizer::TMethod::NeuQuant, true);
}

BENCHMARK(BM_QuantizerExactBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantizerExactBuildAndIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantizerNeuQuantBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantizerNeuQuantBuildAndIndex)->Unit(benchmark::kMillisecond);

} // namespace
