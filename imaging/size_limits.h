#pragma once
// Limits on image sizes and the one checked multiplication that all size arithmetic goes
// through. Every image allocation and every decoder checks these before it allocates, so a
// header that claims a huge picture is refused instead of exhausting memory.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imaging {

// Largest width or height accepted anywhere in the engine.
inline constexpr int64_t MaxImageSide = 16384;
// Largest number of pixels (width x height) accepted anywhere in the engine.
inline constexpr int64_t MaxImagePixels = int64_t{1} << 28;

// a * b when neither is negative and the product fits in int64_t; nothing otherwise.
inline std::optional<int64_t> CheckedMul(int64_t a, int64_t b) {
    if (a < 0 || b < 0) return std::nullopt;
    if (b != 0 && a > INT64_MAX / b) return std::nullopt;
    return a * b;
}

// a + b when neither is negative and the sum fits in int64_t; nothing otherwise.
inline std::optional<int64_t> CheckedAdd(int64_t a, int64_t b) {
    if (a < 0 || b < 0) return std::nullopt;
    if (a > INT64_MAX - b) return std::nullopt;
    return a + b;
}

// True when an image of width x height may be allocated (0 x 0 and 0-wide images included).
inline bool ImageSizeAllowed(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > MaxImageSide || height > MaxImageSide) return false;
    auto pixels = CheckedMul(width, height);
    return pixels && *pixels <= MaxImagePixels;
}

// Bytes of one stored row of `width` pixels at `bitsPerPixel`, padded to a multiple of 4
// (the layout of BMP rows and of the engine's own rows). Nothing on overflow.
inline std::optional<int64_t> PaddedRowBytes(int64_t width, int64_t bitsPerPixel) {
    auto bits = CheckedMul(width, bitsPerPixel);
    if (!bits) return std::nullopt;
    auto padded = CheckedAdd(*bits, 31);
    if (!padded) return std::nullopt;
    return (*padded / 32) * 4;
}

} // namespace imaging
