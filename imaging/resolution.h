#pragma once
// Picture resolution: dots per inch in the parameter record (TFileParams), pixels per metre in
// the BMP info header and the PNG pHYs chunk. Both formats convert through these functions, so
// a resolution reads and writes the same way whatever the format.

#include <cstdint>

namespace imaging {

// Dots per inch that replaces any resolution below 2 after a load.
inline constexpr int32_t DefaultResolution = 300;
// Resolution of a newly made record (the screen's usual dots per inch).
inline constexpr int32_t ViewResolution = 96;

// Rounds to nearest with halves to even; NaN and values below the int32_t range give INT32_MIN,
// values above it INT32_MAX.
int32_t RoundHalfEven(double value);

// Dots per inch of a file's pixels per metre, rounded half to even. A file that records no
// resolution (0) or less than half a dot per inch (1 to 19) gives DefaultResolution; a
// negative value (possible in a BMP header) gives a negative result, which the load then
// replaces by DefaultResolution like every value below 2.
int32_t DotsPerInch(int64_t pixelsPerMetre);

// Pixels per metre to store for `dotsPerInch`, rounded half to even; 0 (unknown) for 0 and for
// a negative resolution, INT32_MAX at most.
uint32_t PixelsPerMetre(int32_t dotsPerInch);

} // namespace imaging
