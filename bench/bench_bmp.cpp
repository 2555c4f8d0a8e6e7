// BMP reading and writing at the size of an RPG Maker 2000 chip set (480 x 256): loading an
// 8-bit file (uncompressed and RLE8) and a 24-bit file, against reading the same file's bytes
// as the floor, and writing the 8-bit file.

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace imaging;

namespace {

constexpr int32_t Width = 480;
constexpr int32_t Height = 256;

// Flat 16 x 16 tiles of 200 colours, as in tile art.
void PaintTiles(TPixelImage& image) {
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const int32_t c = ((x / 16) * 7 + (y / 16) * 13) % 200;
            image.Pixel(x, y) = ColourTriple{static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c),
                                             static_cast<uint8_t>(c * 3)};
        }
}

// Writes the picture once per kind of file into the temporary folder and gives its path.
std::filesystem::path SampleFile(int32_t sampleCount, TBmpPacking packing) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("bench_bmp_" + std::to_string(sampleCount) + "_" +
                       std::to_string(static_cast<int>(packing)) + ".bmp");
    TWorkspace ws(Width, Height);
    PaintTiles(ws.Image());
    TWorkspaceIO io(&ws);
    io.Params.SampleCount = sampleCount;
    io.Params.BmpPacking = packing;
    io.SaveBmpFile(path);
    return path;
}

void LoadFile(benchmark::State& state, int32_t sampleCount, TBmpPacking packing) {
    const auto path = SampleFile(sampleCount, packing);
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    for (auto _ : state) {
        io.LoadBmpFile(path);
        benchmark::DoNotOptimize(ws.Image().Bits());
    }
    if (io.IoAborted) state.SkipWithError("the sample file did not load");
    state.SetItemsProcessed(state.iterations() * Width * Height);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

void BM_LoadBmpFile8(benchmark::State& state) {
    LoadFile(state, 1, bmpUncompressed);
}
BENCHMARK(BM_LoadBmpFile8);

void BM_LoadBmpFile8Rle(benchmark::State& state) {
    LoadFile(state, 1, bmpRLE);
}
BENCHMARK(BM_LoadBmpFile8Rle);

void BM_LoadBmpFile24(benchmark::State& state) {
    LoadFile(state, 3, bmpUncompressed);
}
BENCHMARK(BM_LoadBmpFile24);

// The floor of a load: opening the 8-bit file and reading its bytes.
void BM_ReadBmpFileBytes8(benchmark::State& state) {
    const auto path = SampleFile(1, bmpUncompressed);
    for (auto _ : state) {
        std::vector<uint8_t> bytes = ReadWholeFile(path);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadBmpFileBytes8);

// Writing the 8-bit file into memory: palette reduction, indexing and rows.
void BM_SaveBmp8(benchmark::State& state) {
    TWorkspace ws(Width, Height);
    PaintTiles(ws.Image());
    TWorkspaceIO io(&ws);
    io.Params.SampleCount = 1;
    for (auto _ : state) {
        TMemorySink sink;
        io.SaveBmpTo(sink);
        benchmark::DoNotOptimize(sink.Bytes().data());
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_SaveBmp8);

} // namespace
