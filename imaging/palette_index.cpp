/*
 * Maps colours to palette positions: NearestIndex asks the quantizer and falls back to the closest
 * exact entry, and TPaletteIndex caches each answer by colour, IndexRow reusing the left
 * neighbour's index for a repeated pixel.
 */
#include "imaging/palette_index.h"

#include <climits>

namespace imaging {

// Squared distance over the exact entries; the first of equal distances wins, and with no exact
// entries the answer is 0.
int32_t NearestIndex(const TQuantizer& quantizer, const ColourTriple* palette, ColourTriple c) {
    int32_t index = quantizer.ColorIndex(c);
    if (index >= 0) return index;
    int32_t best = 0;
    int bestDistance = INT_MAX;
    for (int32_t i = 0; i < quantizer.ExactCount(); ++i) {
        int dr = palette[i].Red - c.Red, dg = palette[i].Green - c.Green,
            db = palette[i].Blue - c.Blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Zero keys mark empty slots, since every real key has bit 24 set.
TPaletteIndex::TPaletteIndex(const TQuantizer& quantizer, const ColourTriple* palette)
    : quantizer_(quantizer), palette_(palette), keys_(size_t{1} << SlotBits, 0),
      values_(size_t{1} << SlotBits, 0) {}

void TPaletteIndex::IndexRow(const ColourTriple* pixels, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x)
        out[x] = x > 0 && pixels[x] == pixels[x - 1] ? out[x - 1] : Index(pixels[x]);
}

} // namespace imaging
