#pragma once
// Pictures doubled by pixel repetition, made at once.
//
// The converter's filter None doubles every source pixel into a 2 x 2 block, and every later
// step (cutting characters, autotiles and the tileset's strips at even places, key colours,
// copies) works on whole blocks: the converter keeps the pictures at source size and the PNG
// writer doubles the rows as it writes them (TWorkspaceIO::SaveDoubled). Only what depends on
// the pixel count needs the doubled picture itself.

#include "imaging/pixel_image.h"

namespace imaging {

// `image` (24-bit or two-level) with every pixel as a block of 2 x 2, its alpha plane alike
// (with its mark): the rfNone resampling to twice the size, without its grey for transparent
// pixels (resample.cpp). The caller keeps twice the size within the engine's limits.
TPixelImage DoubledByRepetition(const TPixelImage& image);

} // namespace imaging
