#pragma once
// TQuantizer's two exact methods (quantizer.h), for pictures whose colours fit the palette: the
// grey ramp, when every pixel is grey, and the picture's own colours in order of first
// appearance. One pass over the picture (ScanColours) tells which applies.

#include "imaging/colour.h"
#include "imaging/pixel_image.h"
#include "imaging/pixel_runs.h"

#include <array>
#include <cstdint>
#include <vector>

namespace imaging {

// Colour -> position in the exact list. The writers ask for every pixel of an image, so the
// linear search of the list is replaced by an open-addressing table; it holds at most 257
// colours (the scan stops there), which keeps the 1024 slots at most a quarter full.
class TColourIndexMap {
public:
    TColourIndexMap() { Keys_.fill(EmptyKey); }

    // Position of the colour, or -1.
    int32_t Find(uint32_t key) const {
        for (uint32_t slot = Hash(key);; slot = (slot + 1) & (SlotCount - 1)) {
            if (Keys_[slot] == key) return Values_[slot];
            if (Keys_[slot] == EmptyKey) return -1;
        }
    }
    // Adds a colour that is not in the table yet.
    void Insert(uint32_t key, int32_t value) {
        uint32_t slot = Hash(key);
        while (Keys_[slot] != EmptyKey)
            slot = (slot + 1) & (SlotCount - 1);
        Keys_[slot] = key;
        Values_[slot] = static_cast<int16_t>(value);
    }

private:
    static constexpr int SlotBits = 10;
    static constexpr uint32_t SlotCount = 1u << SlotBits;
    // Keys are 24-bit colours, so this value never occurs as one.
    static constexpr uint32_t EmptyKey = 0xFFFFFFFFu;

    static uint32_t Hash(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - SlotBits); }

    std::array<uint32_t, SlotCount> Keys_;
    std::array<int16_t, SlotCount> Values_{};
};

enum class TScanResult { Grey, Exact, TooManyColours };

// The one pass that chooses between the grey ramp and the exact list: every pixel grey gives
// the ramp (whatever the number of levels); otherwise the distinct colours, in order of first
// appearance (rows top to bottom), are the exact list when there are at most `limit`. With
// `indices`, each pixel's position in the list is written there on the way (only meaningful
// for the exact result).
//
// A row equal to the one above (every row of a doubled picture has a twin), and a pixel equal
// to its left neighbour, can change neither answer: they are not looked at again. Once the list
// has overflowed, only the grey test goes on; once a colour is not grey either, the answer is
// known.
TScanResult ScanColours(const TPixelImage& image, int32_t limit, std::vector<ColourTriple>& colours,
                        TColourIndexMap& map, TPixelImage* indices);

// The grey ramp of `n` levels: level i is grey 256 i / n, and a grey v falls into level v n / 256.
inline int32_t GreyRampIndex(uint8_t grey, int32_t n) {
    return (int32_t{grey} * n) / 256;
}
void FillGreyRamp(int32_t n, ColourTriple* palette);
// Every pixel's level (the red channel stands for the grey) into `indices`, of the picture's size.
void GreyRampIndices(const TPixelImage& image, int32_t n, TPixelImage& indices);

} // namespace imaging
