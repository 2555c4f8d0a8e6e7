#pragma once
// Procedural pictures in the style of an RPG Maker 2000/2003 project: character sets, chip sets
// and the pictures of every other resource category, at the sizes the old engine uses.
//
// Everything is drawn by code from a seed: the same category, variant and seed always give the
// same pixels. Every picture has at most 256 colours, so it can be stored as an 8-bit palette
// file without loss, as the old engine's pictures are. Pictures of the categories with a
// transparent colour have it where the converter looks for it: pixel (0, 0), or, for chip sets,
// the whole tile at (288, 128) (so pixel (296, 133) too). Key colours never occur elsewhere in
// a picture.

#include "imaging/pixel_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace samples {

// The sixteen category folders of a project, in the converter's order.
const std::vector<std::string>& CategoryNames();

// Paints one picture of `category` (one of CategoryNames()). `variant` picks among the sizes
// and styles the category has (any value; it wraps around), `seed` varies the details.
// Throws std::invalid_argument for an unknown category.
imaging::TPixelImage PaintPicture(const std::string& category, uint32_t variant, uint64_t seed);

// Number of distinct colours of a 24-bit picture.
int32_t CountColours(const imaging::TPixelImage& picture);

} // namespace samples
