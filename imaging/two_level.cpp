#include "imaging/two_level.h"

#include "imaging/colour.h"

namespace imaging {

TPixelImage WidenTo24Bit(const TPixelImage& image) {
    TPixelImage wide(image.Width(), image.Height(), TPixelKind::pk24RGB);
    if (image.Kind() == TPixelKind::pk1g) {
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x)
                if (image.Bit(x, y)) wide.Pixel(x, y) = {255, 255, 255};
        return wide;
    }
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            TColor c = image.GetColour(x, y);
            if (c != NoColour) wide.Pixel(x, y) = ToTriple(c);
        }
    return wide;
}

} // namespace imaging
