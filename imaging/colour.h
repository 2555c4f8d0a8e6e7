#pragma once
// Colour values and colour triples.
//
// A colour value is 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23. A value with
// the top bit set names a system colour (its low byte is the index) and is resolved through a
// fixed table of the standard Windows system colours before any use. 0xFFFFFFFF is what a pixel
// read outside an image gives; it equals no colour.

#include <cstdint>

namespace imaging {

using TColor = uint32_t;

inline constexpr TColor NoColour = 0xFFFFFFFFu;

// Three bytes as an image stores a pixel: blue, green, red.
struct ColourTriple {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    friend bool operator==(const ColourTriple&, const ColourTriple&) = default;
};
static_assert(sizeof(ColourTriple) == 3);

inline constexpr TColor RGBColour(uint8_t red, uint8_t green, uint8_t blue) {
    return TColor{red} | (TColor{green} << 8) | (TColor{blue} << 16);
}

// Resolves a system colour (top bit set) to its RGB value; other values come back unchanged.
// Indices beyond the table give black.
TColor ResolveColour(TColor colour);

// Splits a colour value into a triple, resolving a system colour first.
ColourTriple ToTriple(TColor colour);

inline constexpr TColor ToColour(ColourTriple t) { return RGBColour(t.Red, t.Green, t.Blue); }

} // namespace imaging
