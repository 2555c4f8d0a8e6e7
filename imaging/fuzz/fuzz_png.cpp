// Fuzz target of the PNG reader: the bytes go through LoadPngData, the path every PNG file load
// takes. A decoded picture is written again with SavePngTo in a writer mode picked by the last
// input byte; truecolour output must then read back to the very same pixels and alpha.

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Pictures larger than this are decoded but not written again: the palette reduction of a huge
// picture would only slow the fuzzer down without reaching new code.
constexpr int64_t MaxRewritePixels = int64_t{1} << 20;

void Rewrite(imaging::TWorkspace& workspace, imaging::TWorkspaceIO& io, uint8_t choice) {
    using namespace imaging;
    switch (choice & 3) {
    case 0:
        break; // as the file had it
    case 1:
        io.Params.SampleBits = 8, io.Params.SampleCount = 1;
        break;
    case 2:
        io.Params.SampleBits = 24, io.Params.SampleCount = 3;
        break;
    case 3:
        io.Params.SampleBits = 1, io.Params.SampleCount = 1;
        break;
    }
    io.Params.PngInterlaced = (choice & 4) != 0;
    io.Params.PngRowFilter = static_cast<TPngRowFilter>((choice >> 3) % 3);
    io.Params.PngDeflateLevel = (choice >> 5) + 1;

    TMemorySink sink;
    try {
        io.SavePngTo(sink);
    } catch (const TFileError&) {
        return; // a picture libpng cannot write (none expected from a decoded file)
    }
    if (io.IoAborted) std::abort(); // a memory sink never runs short

    bool truecolour = io.Params.SampleCount != 1 && io.Params.SampleBits != 1;
    if (!truecolour || workspace.Image().Kind() != TPixelKind::pk24RGB) return;
    TWorkspace again(1, 1);
    TWorkspaceIO reader(&again);
    reader.LoadPngData(sink.Bytes());
    if (reader.IoAborted || !SamePixels(again.Image(), workspace.Image())) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imaging::TWorkspace workspace(3, 2, 0x968A54);
    imaging::TWorkspaceIO io(&workspace);
    io.LoadPngData({data, size});
    const imaging::TPixelImage& image = workspace.Image();
    if (!io.IoAborted && size > 0 && int64_t{image.Width()} * image.Height() <= MaxRewritePixels)
        Rewrite(workspace, io, data[size - 1]);
    return 0;
}
