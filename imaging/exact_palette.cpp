// The scan that chooses between the grey ramp and the exact colour list, and the ramp itself.
#include "imaging/exact_palette.h"

#include <cstring>
#include <utility>

namespace imaging {

namespace {

// True when the key's three low bytes are equal; comparing with key >> 16 unmasked also needs the
// top byte to be zero, as it is for the map's 24-bit keys.
bool IsGreyKey(uint32_t key) {
    return (key & 0xFF) == ((key >> 8) & 0xFF) && (key & 0xFF) == (key >> 16);
}

} // namespace

TScanResult ScanColours(const TPixelImage& image, int32_t limit, std::vector<ColourTriple>& colours,
                        TColourIndexMap& map, TPixelImage* indices) {
    bool grey = true;
    bool overflow = false;
    const int32_t width = image.Width();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < image.Height(); ++y) {
        const ColourTriple* row = &image.Pixel(0, y);
        // Indices are written only while the list has not overflowed: from then on out stays null,
        // so nothing more is written into `indices`.
        uint8_t* out = indices && !overflow ? indices->Row(y) : nullptr;
        // A row equal to the one above (width * 3 bytes, the packed triples) takes that row's
        // indices whole; its colours are already listed and already passed the grey test.
        if (y > 0 && std::memcmp(row, &image.Pixel(0, y - 1), rowBytes) == 0) {
            if (out)
                std::memcpy(out, std::as_const(*indices).Row(y - 1), static_cast<size_t>(width));
            continue;
        }
        // One colour at a time, with the run of pixels equal to it.
        for (int32_t x = 0; x < width;) {
            const int32_t end = runs::RunEnd(row, x + 1, width);
            const uint32_t key = runs::Key(row[x]);
            // The grey test runs only until the first non-grey colour; if the list has already
            // overflowed, that colour settles the answer.
            if (grey && !IsGreyKey(key)) {
                grey = false;
                if (overflow) return TScanResult::TooManyColours;
            }
            if (!overflow) {
                int32_t index = map.Find(key);
                // A new colour with the list full sets overflow instead of being listed: with
                // limit 16 and 16 colours listed, a 17th distinct colour does this. A picture
                // still grey keeps being scanned, since it may yet be all grey.
                if (index < 0 && static_cast<int32_t>(colours.size()) == limit) {
                    overflow = true;
                    out = nullptr;
                    if (!grey) return TScanResult::TooManyColours;
                } else if (index < 0) {
                    index = static_cast<int32_t>(colours.size());
                    map.Insert(key, index);
                    colours.push_back(row[x]);
                }
                // Writes the run's index into its end - x bytes; width - x bytes of the row remain
                // from x.
                if (out)
                    runs::FillBytes(out + x, static_cast<size_t>(end - x),
                                    static_cast<size_t>(width - x), static_cast<uint8_t>(index));
            }
            x = end;
        }
    }
    // Grey wins over both other answers, so an all-grey picture gives the ramp even when its
    // colours overflowed the list.
    if (grey) return TScanResult::Grey;
    return overflow ? TScanResult::TooManyColours : TScanResult::Exact;
}

// Level i is 256 i / n, always below 256: for n = 4 the levels are 0, 64, 128, 192; for n = 256,
// level i is grey i.
void FillGreyRamp(int32_t n, ColourTriple* palette) {
    for (int32_t i = 0; i < n; ++i) {
        const auto v = static_cast<uint8_t>((256 * i) / n);
        palette[i] = ColourTriple{v, v, v};
    }
}

// The level of each of the 256 greys is worked out once, then each pixel is a table lookup: for n
// = 16, red 200 gives 200 * 16 / 256 = 12.
void GreyRampIndices(const TPixelImage& image, int32_t n, TPixelImage& indices) {
    std::array<uint8_t, 256> rampIndex{};
    for (int32_t v = 0; v < 256; ++v)
        rampIndex[static_cast<size_t>(v)] =
            static_cast<uint8_t>(GreyRampIndex(static_cast<uint8_t>(v), n));
    for (int32_t y = 0; y < image.Height(); ++y) {
        const ColourTriple* row = &image.Pixel(0, y);
        uint8_t* out = indices.Row(y);
        for (int32_t x = 0; x < image.Width(); ++x)
            out[x] = rampIndex[row[x].Red];
    }
}

} // namespace imaging
