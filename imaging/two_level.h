#pragma once
// Widening of two-level pictures (pk1g: one bit per pixel, 1 white, 0 black) into 24-bit ones,
// which every colour operation, the quantizer and the writers' colour paths are defined for.

#include "imaging/colour.h"
#include "imaging/pixel_image.h"

#include <cstdint>

namespace imaging {

// A 24-bit copy of `image`: set bits white, clear bits black. The pixels only: no alpha plane
// is carried over. Any other kind of image is copied as 24-bit through GetColour.
TPixelImage WidenTo24Bit(const TPixelImage& image);

// Pixels [x, x + count) of row `y` of the two-level `image` as 24-bit pixels into `out`.
void WidenBits(const TPixelImage& image, int32_t y, int32_t x, int32_t count, ColourTriple* out);

} // namespace imaging
