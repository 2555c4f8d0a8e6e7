// PNG writing and reading at the converter's sizes: saving a 960 x 512 picture paletted (under
// 256 colours) and truecolour, from the picture itself and from its source doubled by the
// writer, loading a 480 x 256 8-bit file, and as the floor of the paletted save, zlib's
// compress2 at level 5 of the same index rows (what no PNG writer can beat).
#include "imaging/quantizer.h"
#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using namespace imaging;

// Pixel art: 16 x 16 tiles, each shaded with a noisy texture in 5 of 200 colours.
ColourTriple TileColour(uint32_t sx, uint32_t sy) {
    const uint32_t tile = ((sx / 16) * 7 + (sy / 16) * 13) % 40;
    const uint32_t noise = ((sx * 73856093u) ^ (sy * 19349663u)) >> 7;
    const uint32_t c = tile * 5 + noise % 5;
    return ColourTriple{static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c),
                        static_cast<uint8_t>(c * 3)};
}

// Converted pixel art: every source pixel doubled as the converter's filter "None" does.
void PaintTiles(TPixelImage& image) {
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            image.Pixel(x, y) =
                TileColour(static_cast<uint32_t>(x / 2), static_cast<uint32_t>(y / 2));
}

// Saves the 960 x 512 picture; with `doubled`, as the converter does: its 480 x 256 source,
// doubled by the writer (SaveDoubled), which gives the same file.
void SavePng(benchmark::State& state, int32_t sampleBits, int32_t sampleCount,
             bool doubled = false) {
    TWorkspace ws(960, 512);
    PaintTiles(ws.Image());
    if (doubled) {
        ws.Image() = TPixelImage(480, 256);
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 480; ++x)
                ws.Image().Pixel(x, y) =
                    TileColour(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        ws.Refresh();
    }
    TWorkspaceIO io(&ws);
    io.SaveDoubled = doubled;
    io.Params.SampleBits = sampleBits;
    io.Params.SampleCount = sampleCount;
    size_t bytes = 0;
    for (auto _ : state) {
        TMemorySink sink;
        io.SavePngTo(sink);
        bytes = sink.Bytes().size();
        benchmark::DoNotOptimize(sink.Bytes().data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_SavePngPaletted(benchmark::State& state) {
    SavePng(state, 8, 1);
}
void BM_SavePngPalettedDoubled(benchmark::State& state) {
    SavePng(state, 8, 1, true);
}
void BM_SavePngTruecolour(benchmark::State& state) {
    SavePng(state, 24, 3);
}
void BM_SavePngTruecolourDoubled(benchmark::State& state) {
    SavePng(state, 24, 3, true);
}

// The floor: the index rows the paletted save writes (a filter byte and 960 indices per row)
// compressed in one call at the writer's default level.
void BM_Compress2Level5Floor(benchmark::State& state) {
    TPixelImage image(960, 512);
    PaintTiles(image);
    std::array<ColourTriple, 256> palette{};
    TQuantizer quantizer(image, 256, palette.data());
    std::vector<uint8_t> rows;
    rows.reserve(size_t{961} * 512);
    for (int32_t y = 0; y < 512; ++y) {
        rows.push_back(0);
        for (int32_t x = 0; x < 960; ++x)
            rows.push_back(static_cast<uint8_t>(quantizer.ColorIndex(image.Pixel(x, y))));
    }
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(rows.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 5);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_LoadPngFile(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "bench_png_480x256.png";
    {
        TWorkspace ws(480, 256);
        PaintTiles(ws.Image());
        TWorkspaceIO io(&ws);
        io.Params.SampleBits = 8;
        io.Params.SampleCount = 1;
        io.SavePngFile(path);
    }
    TWorkspace ws;
    TWorkspaceIO io(&ws);
    for (auto _ : state) {
        io.LoadPngFile(path);
        benchmark::DoNotOptimize(ws.Image().Bits());
    }
    if (io.IoAborted || ws.Image().Width() != 480) state.SkipWithError("the file did not load");
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_SavePngPaletted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePngPalettedDoubled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress2Level5Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePngTruecolour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePngTruecolourDoubled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPngFile)->Unit(benchmark::kMillisecond);
