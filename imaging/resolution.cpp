#include "imaging/resolution.h"

#include <cmath>

namespace imaging {

int32_t RoundHalfEven(double value) {
    // nearbyint rounds halves to even in the default rounding mode.
    double r = std::nearbyint(value);
    if (!(r > -2147483648.0)) return INT32_MIN; // also catches NaN
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

// An inch is 2.54 cm exactly. No integer resolution lands near a half after conversion in
// either direction (the nearest fraction is 1/254 away), so the order of the operations never
// changes a rounded result.
int32_t DotsPerInch(int64_t pixelsPerMetre) {
    const int32_t dpi = RoundHalfEven(static_cast<double>(pixelsPerMetre) / 100.0 * 2.54);
    return dpi == 0 ? DefaultResolution : dpi;
}

uint32_t PixelsPerMetre(int32_t dotsPerInch) {
    const int32_t ppm = RoundHalfEven(dotsPerInch / 2.54 * 100.0);
    return ppm > 0 ? static_cast<uint32_t>(ppm) : 0u;
}

} // namespace imaging
