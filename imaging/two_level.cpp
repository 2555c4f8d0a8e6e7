/*
 * Turns two-level pictures into 24-bit ones. WidenTo24Bit builds a full 24-bit copy: row by row
 * through WidenBits for pk1g, or pixel by pixel through GetColour for other kinds. WidenBits also
 * serves callers that widen only part of one row straight into their own buffer.
 */
#include "imaging/two_level.h"

#include "imaging/colour.h"

namespace imaging {

TPixelImage WidenTo24Bit(const TPixelImage& image) {
    TPixelImage wide(image.Width(), image.Height(), TPixelKind::pk24RGB);
    if (image.Kind() == TPixelKind::pk1g) {
        for (int32_t y = 0; y < image.Height(); ++y)
            WidenBits(image, y, 0, image.Width(), &wide.Pixel(0, y));
        return wide;
    }
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            TColor c = image.GetColour(x, y);
            // Pixels reading NoColour are skipped and keep whatever the new image was made with.
            if (c != NoColour) wide.Pixel(x, y) = ToTriple(c);
        }
    return wide;
}

void WidenBits(const TPixelImage& image, int32_t y, int32_t x, int32_t count, ColourTriple* out) {
    for (int32_t i = 0; i < count; ++i) {
        // A set bit becomes white 255, a clear bit black 0.
        const uint8_t v = image.Bit(x + i, y) ? 255 : 0;
        out[i] = ColourTriple{v, v, v};
    }
}

} // namespace imaging
