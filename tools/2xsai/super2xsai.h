#pragma once
// The Super2xSaI magnifier: doubles a picture's width and height, smoothing the diagonal edges
// of pixel art while keeping flat areas and straight edges crisp.
//
// Every output pixel is decided from a 4 x 4 neighbourhood of source pixels. Colour equality
// tests compare whole pixels (all three channels); the blends average each 8-bit channel
// separately, rounding down. Neighbours beyond the picture's edges repeat the nearest edge
// pixel.
//
// Placement: like the published filter, the 2 x 2 block made for source pixel (x, y) starts at
// output (2x, 2y), but its lower row is already decided mostly by the source row below, so a
// single bright source row y comes out on output rows 2y - 1 and 2y. AlignRows moves the result
// one row higher still (rows 2y - 2 and 2y - 1), which is where the converter's fixed crops
// expect it.

#include "imaging/pixel_image.h"

#include <cstddef>
#include <cstdint>

namespace twoxsai {

// Doubles `width` x `height` pixels of 24-bit rows (blue, green, red per pixel) at `source`,
// `sourceStride` bytes apart, into 2 * width x 2 * height pixels at `target`, `targetStride`
// bytes apart. Both sizes must be at least 1; the buffers must not overlap.
void Super2xSaI(const uint8_t* source, size_t sourceStride, int32_t width, int32_t height,
                uint8_t* target, size_t targetStride);

// Doubles a 24-bit image (its alpha plane is ignored) or a two-level image (black and white).
// The result is a 24-bit image of exactly twice the width and height, without alpha plane; an
// empty image gives an empty image. Throws std::length_error when the doubled size is beyond
// the engine's limits.
imaging::TPixelImage Super2xSaI(const imaging::TPixelImage& source);

// Moves every row of a 24-bit image up by one (row 0 is dropped) and repeats the last row at
// the bottom, so the size stays the same. Images of fewer than two rows are left alone.
void AlignRows(imaging::TPixelImage& image);

} // namespace twoxsai
