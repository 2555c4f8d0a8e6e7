#include "imaging/colour.h"

#include <array>

namespace imaging {

namespace {

constexpr TColor Hex(uint32_t rrggbb) {
    return RGBColour(static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8),
                     static_cast<uint8_t>(rrggbb));
}

// The standard Windows system colours (index = the low byte of a system colour value), as a
// fresh installation reports them. The converter's engine never draws on screen, so a fixed
// table stands in for the platform's.
constexpr std::array<TColor, 31> SystemColours = {
    Hex(0xC8C8C8), // 0 scroll bar
    Hex(0x000000), // 1 desktop
    Hex(0x99B4D1), // 2 active caption
    Hex(0xBFCDDB), // 3 inactive caption
    Hex(0xF0F0F0), // 4 menu
    Hex(0xFFFFFF), // 5 window
    Hex(0x646464), // 6 window frame
    Hex(0x000000), // 7 menu text
    Hex(0x000000), // 8 window text
    Hex(0x000000), // 9 caption text
    Hex(0xB4B4B4), // 10 active border
    Hex(0xF4F7FC), // 11 inactive border
    Hex(0xABABAB), // 12 application workspace
    Hex(0x0078D7), // 13 highlight
    Hex(0xFFFFFF), // 14 highlight text
    Hex(0xF0F0F0), // 15 button face
    Hex(0xA0A0A0), // 16 button shadow
    Hex(0x6D6D6D), // 17 grey text
    Hex(0x000000), // 18 button text
    Hex(0x000000), // 19 inactive caption text
    Hex(0xFFFFFF), // 20 button highlight
    Hex(0x696969), // 21 3D dark shadow
    Hex(0xE3E3E3), // 22 3D light
    Hex(0x000000), // 23 tooltip text
    Hex(0xFFFFE1), // 24 tooltip background
    Hex(0x000000), // 25 unused
    Hex(0x0066CC), // 26 hot-tracked item
    Hex(0xB9D1EA), // 27 active caption gradient
    Hex(0xD7E4F2), // 28 inactive caption gradient
    Hex(0x3399FF), // 29 menu highlight
    Hex(0xF0F0F0), // 30 menu bar
};

} // namespace

TColor ResolveColour(TColor colour) {
    if ((colour & 0x80000000u) == 0) return colour;
    uint32_t index = colour & 0xFFu;
    return index < SystemColours.size() ? SystemColours[index] : 0;
}

ColourTriple ToTriple(TColor colour) {
    TColor c = ResolveColour(colour);
    return ColourTriple{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                        static_cast<uint8_t>(c)};
}

} // namespace imaging
