#pragma once
// The PNG writer behind TWorkspaceIO::SavePngTo and SavePngFile: two-level grey (1 bit), grey
// ramps and palettes of 2, 4 and 8 bits (with a transparent first entry when the picture has
// alpha), and 24-bit colour with or without alpha. A save is planned first (mode, depth and
// palette, from the parameter record and the picture) and then written row by row; libpng does
// the filtering and the compression (png_writer.cpp).

#include "imaging/colour.h"
#include "imaging/pixel_image.h"
#include "imaging/workspace_io.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace imaging {

class TPaletteIndex;
class TQuantizer;

// How the rows are stored.
enum class TPngMode : uint8_t {
    Grey1,        // 1-bit grey: black and white
    Grey,         // grey levels of the quantizer's ramp
    Palette,      // palette of 2, 4 or 8 bits
    PaletteAlpha, // 8-bit palette whose entry 0 is the transparent background
    Rgb,          // 8 bits per channel
    Rgba,         // 8 bits per channel and alpha
};

// The bKGD chunk: the member the mode reads (Grey1/Grey: Grey; palettes: Index; colour:
// Colour); the others stay zero.
struct TPngBackground {
    uint8_t Index = 0;
    uint16_t Grey = 0;
    ColourTriple Colour{};
};

// What a PNG save writes, fixed before the first row.
struct TPngPlan {
    TPngMode Mode = TPngMode::Rgb;
    int BitDepth = 8; // 1, 2, 4 or 8
    // The PLTE entries (none for grey and colour modes). With PaletteAlpha entry 0 is the
    // background colour, made transparent by tRNS, and the reduced colours follow.
    std::vector<ColourTriple> Palette;
    TPngBackground Background;
};

// Chooses the plan of a save of `image` under `params` (SampleCount 1: 1-bit grey when
// SampleBits is 1, else a palette of SampleBits 2 to 8, other values counting as 8; any other
// SampleCount: colour; alpha only when the picture has a mask that is not fully opaque), then
// gives the rows in the plan's terms. `image` must be a non-empty 24-bit or two-level picture
// and outlive the encoder.
//
// With `doubled`, the file shows `image` doubled by pixel repetition. Such a picture has the
// colours of `image` in the same order of first appearance, so the grey test and the exact
// palette are found on `image` itself, and each row of indices or colours is built once at
// `image`'s size and widened as it goes out. Only what depends on the pixel count (the learning
// palettes, which sample the pixels) and the two-level output work on the doubled picture,
// made for them.
class TPngEncoder {
public:
    TPngEncoder(const TFileParams& params, const TPixelImage& image, bool doubled = false);
    ~TPngEncoder();
    TPngEncoder(const TPngEncoder&) = delete;
    TPngEncoder& operator=(const TPngEncoder&) = delete;

    const TPngPlan& Plan() const { return plan_; }
    // The size of the file's picture.
    int32_t Width() const { return (doubled_ ? 2 : 1) * image_->Width(); }
    int32_t Height() const { return (doubled_ ? 2 : 1) * image_->Height(); }
    // Row `y` (0 is the top row) in the plan's terms: one byte per index or grey level (libpng
    // packs them), the two-level picture's own bits, or blue, green, red (and alpha) bytes.
    // Valid until the next call.
    const uint8_t* Row(int32_t y);

private:
    // Whether row `y` gives the same indexed row as the one last built (every row of a doubled
    // picture has a twin).
    bool SameAsBuilt(int32_t y) const;
    // The quantizer of n colours for the rows; a doubled save whose reduction needs the pixel
    // count goes on with the doubled picture made.
    void Reduce(int32_t n);
    // Makes the doubled picture and goes on as a save of it.
    void MakeDoubled();
    // Row `y` of `image_` in the plan's terms, into rowBuffer_.
    const uint8_t* SourceRow(int32_t y);

    const TPixelImage* image_;
    bool doubled_;
    TPixelImage doubledImage_;     // the doubled picture, when made
    std::vector<uint8_t> wideRow_; // a row of a doubled save, widened
    int32_t wideBuilt_ = -1;       // the row of `image_` that wideRow_ holds
    // The picture the rows come from: `image_`, or its two-level reduction or 24-bit widening.
    TPixelImage converted_;
    const TPixelImage* source_ = nullptr;
    std::unique_ptr<TQuantizer> quantizer_;   // palette and grey modes
    std::array<ColourTriple, 256> reduced_{}; // the quantizer's palette
    // Every pixel's index, when the reduction found them on its way (grey ramp, exact list).
    TPixelImage indices_;
    TPngPlan plan_;
    std::vector<uint8_t> rowBuffer_;
    int32_t builtRow_ = -1;
    // The rows' indices when the reduction did not find them on its way (learning methods).
    std::unique_ptr<TPaletteIndex> paletteIndex_;
};

} // namespace imaging
