// Fuzz target of the BMP reader: the bytes go through LoadBmpData, the path every BMP file load
// takes. A small decoded picture is written again with SaveBmpTo in a writer mode picked by the
// last input byte; a 24-bit file, and a 1-bit file of a two-level picture, must then read back
// to the very same pixels.
//
// The reader is what is fuzzed: the round trip stays on small pictures, and the 4- and 8-bit
// modes on pictures with no more pixels than palette entries, which the palette reduction takes
// as they are (its box splitting and NeuQuant cost far more than any read, whatever the size),
// so that the target runs thousands of times a second.

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Pictures larger than this are decoded but not written again: encoding a large picture would
// only slow the fuzzer down without reaching new code.
constexpr int64_t MaxRewritePixels = 1024;
// The reader's size limit while fuzzing: a few bytes may claim any size, and allocating and
// clearing a picture of the converter's full limit (48 MiB) for each would dominate the run.
// The refusal of larger sizes is the same code, only at a smaller number.
constexpr imaging::TSizeLimit FuzzSizeLimit{1024, int64_t{1} << 16};

void Rewrite(imaging::TWorkspace& workspace, imaging::TWorkspaceIO& io, uint8_t choice) {
    using namespace imaging;
    static constexpr int32_t SampleBits[4] = {1, 4, 8, 8};
    static constexpr int32_t SampleCount[4] = {1, 1, 1, 3};
    io.Params.SampleBits = SampleBits[choice & 3];
    io.Params.SampleCount = SampleCount[choice & 3];
    io.Params.BmpHeaderKind = static_cast<TBmpHeaderKind>((choice >> 2) & 3);
    io.Params.BmpPacking = (choice & 16) ? bmpRLE : bmpUncompressed;

    TMemorySink sink;
    io.SaveBmpTo(sink);
    if (io.IoAborted) std::abort(); // a memory sink never runs short

    const TPixelImage& image = workspace.Image();
    const bool exact = (io.Params.SampleCount == 3 && image.Kind() == TPixelKind::pk24RGB) ||
                       (io.Params.SampleBits == 1 && image.Kind() == TPixelKind::pk1g);
    TWorkspace again(1, 1);
    TWorkspaceIO reader(&again);
    reader.LoadBmpData(sink.Bytes());
    if (reader.IoAborted) std::abort();
    if (exact && !SamePixels(again.Image(), image)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imaging::TWorkspace workspace(3, 2, 0x968A54);
    imaging::TWorkspaceIO io(&workspace);
    io.Limit = FuzzSizeLimit;
    io.LoadBmpData({data, size});
    const imaging::TPixelImage& image = workspace.Image();
    if (io.IoAborted || size == 0) return 0;
    const int64_t pixels = int64_t{image.Width()} * image.Height();
    const uint8_t choice = data[size - 1];
    // Modes 1 and 2 write 4 and 8 bits: at most 16 and 256 colours stay exact.
    const int64_t limit = (choice & 3) == 1 ? 16 : (choice & 3) == 2 ? 256 : MaxRewritePixels;
    if (pixels <= limit) Rewrite(workspace, io, choice);
    return 0;
}
