#pragma once
// The BMP writer behind TWorkspaceIO::SaveBmpTo and SaveBmpFile: 1, 4, 8 and 24 bits; the OS/2
// core header (12 bytes), the Windows info header (40) and the OS/2 2.x one (64); RLE4 and RLE8
// for 4 and 8 bits. A save is planned first (mode, depth and palette, from the parameter record
// and the picture) and then written row by row, bottom row first, as BMP stores them.

#include "imaging/colour.h"
#include "imaging/pixel_image.h"
#include "imaging/workspace_io.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace imaging {

class TPaletteIndex;
class TQuantizer;

// The sizes that go into a BMP header once the rows are written, in bytes: the whole file, the
// offset of the pixel data from the file's start, and the pixel data.
struct TBmpSizes {
    uint32_t FileBytes = 0;
    uint32_t DataOffset = 0;
    uint32_t PixelBytes = 0;
};

// What a BMP save writes, fixed before the first byte.
struct TBmpPlan {
    // Mode: the header (bmpInfoOther is written as the 40-byte info header) and the packing.
    TBmpHeaderKind HeaderKind = bmpInfo40;
    uint32_t HeaderBytes = 40; // 12, 40 or 64
    bool Rle = false;          // RLE4 or RLE8; never under the core header
    // Depth: 1, 4, 8 or 24 bits per pixel.
    int BitCount = 24;
    // Palette: 2, 16 or 256 entries (none at 24 bits). At 1 bit from a two-level picture it is
    // black then white; from colours it holds the first two colours met from the top (entries
    // never met stay black); at 4 and 8 bits the quantizer's palette.
    std::vector<ColourTriple> Palette;
};

// Chooses the plan of a save of `image` under `params` (SampleBits, SampleCount, BmpHeaderKind,
// BmpPacking): SampleBits 1 or 4 choose that depth, else SampleCount 1 chooses 8 bits and any
// other 24. Then gives the file's parts in order. `image` must outlive the encoder.
class TBmpEncoder {
public:
    TBmpEncoder(const TFileParams& params, const TPixelImage& image);
    ~TBmpEncoder();
    TBmpEncoder(const TBmpEncoder&) = delete;
    TBmpEncoder& operator=(const TBmpEncoder&) = delete;

    const TBmpPlan& Plan() const { return plan_; }

    // The file header and the info (or core) header, `resolutionX/Y` in dots per inch. The
    // sizes are known only once the rows are written; without them (`sizes` empty) the headers
    // are provisional: sizes and bit count zero, so that a file cut short by a failed write
    // never passes for a whole one.
    std::vector<uint8_t> Headers(int32_t resolutionX, int32_t resolutionY,
                                 std::optional<TBmpSizes> sizes) const;
    // The palette as stored: blue, green, red, and a zero byte except under the core header.
    std::vector<uint8_t> PaletteBytes() const;
    // Stored row `y` (0 is the picture's top row) into `out`, which it replaces: padded to a
    // multiple of four bytes, or run-length coded and ended by the end-of-line code.
    void EncodeRow(int32_t y, std::vector<uint8_t>& out);
    // What follows the last row: the end-of-bitmap code of a run-length coded file.
    std::vector<uint8_t> Trailer() const;

private:
    void ChooseTwoColours();

    const TPixelImage& image_;
    // The picture the rows are made from: `image_`, or a 24-bit copy of a two-level one (which a
    // 1-bit file takes bit for bit instead).
    std::unique_ptr<TPixelImage> widened_;
    const TPixelImage* work_ = nullptr;
    std::unique_ptr<TQuantizer> quantizer_;       // 4 and 8 bits, non-empty pictures
    std::unique_ptr<TPaletteIndex> paletteIndex_; // its index of every colour
    TBmpPlan plan_;
    bool bitForBit_ = false;  // 1 bit from a two-level picture: its bits are copied
    bool twoColours_ = false; // 1 bit from colours: a second colour was found
    std::vector<uint8_t> indices_;
};

// Run-length coding of one row of palette indices (one index per element) onto `out`, ended by
// the end-of-line code; `fourBit` packs two indices per byte (RLE4), else one (RLE8).
void EncodeBmpRleRow(const uint8_t* indices, int32_t count, bool fourBit,
                     std::vector<uint8_t>& out);

} // namespace imaging
