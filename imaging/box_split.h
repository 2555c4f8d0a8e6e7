#pragma once
// One of TQuantizer's methods (quantizer.h), for pictures with more colours than the palette
// holds and palettes of fewer than 128 entries.
//
// Variance-based box splitting over a histogram of 32 x 32 x 32 cells (the top five bits of
// red, green and blue). Boxes partition the whole cube, so every colour, present in the image
// or not, falls into one.

#include "imaging/colour.h"
#include "imaging/pixel_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

class TBoxSplit {
public:
    void Build(const TPixelImage& image, int32_t n, ColourTriple* palette);

    // The histogram cell of a colour: the top five bits of red, green and blue.
    static size_t CellOf(ColourTriple c) {
        return (size_t{c.Red} >> 3 << 10) | (size_t{c.Green} >> 3 << 5) | (size_t{c.Blue} >> 3);
    }

    std::vector<uint8_t> Table; // cell -> box number

private:
    static constexpr size_t CellCount = 32 * 32 * 32;

    struct TBox {
        std::array<int32_t, 3> Lo{0, 0, 0}; // red, green, blue cell bounds, inclusive
        std::array<int32_t, 3> Hi{31, 31, 31};
        int64_t Count = 0;
        std::array<int64_t, 3> Sum{};
        double Spread = 0;    // sum of squared distances of the pixels from the box mean
        int32_t CutAxis = -1; // -1: all pixels in one cell, nothing to split
        int32_t Cut = 0;      // last cell value of the lower half on CutAxis
    };

    // Counts, sums and spread of a box, and its best cut: over every axis and every place
    // that leaves pixels on both sides, the one that removes the most spread
    // (n1 n2 / n |mean1 - mean2|^2).
    static void Measure(const std::vector<uint32_t>& histogram, TBox& box);
};

} // namespace imaging
