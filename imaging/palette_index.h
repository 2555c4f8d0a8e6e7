#pragma once
// The palette index of each pixel of a reduced picture, for the writers' rows (PNG and BMP).

#include "imaging/colour.h"
#include "imaging/quantizer.h"

#include <cstdint>
#include <vector>

namespace imaging {

// The palette index of a colour. The exact method answers -1 for a colour it does not hold (a
// background colour absent from the picture): the nearest of its entries is taken then.
int32_t NearestIndex(const TQuantizer& quantizer, const ColourTriple* palette, ColourTriple c);

// Indexes colours through a quantizer, remembering recently seen colours in a direct-mapped
// table: a converted picture holds a few hundred colours at most, so nearly every pixel is
// answered there, in a fraction of the time a lookup in the quantizer takes. `quantizer` and
// `palette` (its entries) must outlive the index.
class TPaletteIndex {
public:
    TPaletteIndex(const TQuantizer& quantizer, const ColourTriple* palette);

    uint8_t Index(ColourTriple c) {
        // Bit 24 marks a filled slot, so black is not mistaken for an empty one.
        const uint32_t key =
            uint32_t{c.Blue} | uint32_t{c.Green} << 8 | uint32_t{c.Red} << 16 | uint32_t{1} << 24;
        const uint32_t slot = (key * 2654435761u) >> (32 - SlotBits);
        if (keys_[slot] != key) {
            keys_[slot] = key;
            values_[slot] = static_cast<uint8_t>(NearestIndex(quantizer_, palette_, c));
        }
        return values_[slot];
    }

    // The indices of `width` pixels into `out`; a pixel equal to its left neighbour takes the
    // same index without a lookup.
    void IndexRow(const ColourTriple* pixels, int32_t width, uint8_t* out);

private:
    static constexpr int SlotBits = 12;
    const TQuantizer& quantizer_;
    const ColourTriple* palette_;
    std::vector<uint32_t> keys_;
    std::vector<uint8_t> values_;
};

} // namespace imaging
