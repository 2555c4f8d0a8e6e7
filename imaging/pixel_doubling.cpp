/*
 * Builds the whole doubled picture in one pass, each source row doubled once and copied to the row
 * below it.
 */
#include "imaging/pixel_doubling.h"

#include "imaging/pixel_runs.h"

#include <cstring>
#include <utility>

namespace imaging {

TPixelImage DoubledByRepetition(const TPixelImage& image) {
    const int32_t width = image.Width(), height = image.Height();
    TPixelImage out(2 * width, 2 * height, image.Kind());
    // Two-level pixels are set bit by bit, each output bit read from its source pixel.
    if (image.Kind() == TPixelKind::pk1g) {
        for (int32_t y = 0; y < 2 * height; ++y)
            for (int32_t x = 0; x < 2 * width; ++x)
                out.SetBit(x, y, image.Bit(x / 2, y / 2));
    } else {
        // Six bytes per source pixel: two 3-byte pixels on the doubled row.
        const size_t outBytes = 6 * static_cast<size_t>(width);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* upper = out.Row(2 * y);
            runs::DoublePixels(image.Row(y), static_cast<size_t>(width), upper);
            std::memcpy(out.Row(2 * y + 1), upper, outBytes);
        }
    }
    if (image.HasAlpha()) {
        // Left uninitialized because every one of its rows is written below.
        TPixelImage plane = TPixelImage::Uninitialized(2 * width, 2 * height, TPixelKind::pk8g);
        const TPixelImage& alpha = *image.Alpha();
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* upper = plane.Row(2 * y);
            runs::DoubleBytes(alpha.Row(y), static_cast<size_t>(width), upper);
            std::memcpy(plane.Row(2 * y + 1), upper, 2 * static_cast<size_t>(width));
        }
        // The source's opaque mark goes with the doubled plane, which holds the same values.
        out.SetAlpha(std::move(plane), image.FullyOpaque());
    }
    return out;
}

} // namespace imaging
