// Fuzz target of the XYZ reader: the bytes go through LoadXyzData, the path every XYZ file load
// takes. A decoded picture has at most 256 colours, so writing it as an 8-bit BMP (run-length
// encoded or not, by the last input byte) and reading that back must give the same pixels.

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Pictures larger than this are decoded but not written again (no new code to reach).
constexpr int64_t MaxRewritePixels = int64_t{1} << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace imaging;
    TWorkspace workspace(3, 2, 0x968A54);
    TWorkspaceIO io(&workspace);
    io.LoadXyzData({data, size});
    const TPixelImage& image = workspace.Image();
    if (io.IoAborted || size == 0 || int64_t{image.Width()} * image.Height() > MaxRewritePixels)
        return 0;

    io.Params.BmpHeaderKind = bmpInfo40;
    io.Params.BmpPacking = (data[size - 1] & 1) ? bmpRLE : bmpUncompressed;
    TMemorySink sink;
    io.SaveBmpTo(sink);
    if (io.IoAborted) std::abort(); // a memory sink never runs short
    TWorkspace again(1, 1);
    TWorkspaceIO reader(&again);
    reader.LoadBmpData(sink.Bytes());
    if (reader.IoAborted || !SamePixels(again.Image(), image)) std::abort();
    return 0;
}
