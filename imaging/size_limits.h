#pragma once
// Limits on image sizes and the one checked multiplication that all size arithmetic goes
// through. Every image allocation and every decoder checks these before it allocates, so a
// header that claims a huge picture is refused instead of exhausting memory.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imaging {

// The largest picture the converter can double, and so the largest a reader accepts: at most
// 8192 pixels a side and 2^24 pixels. Readers refuse a larger size before they allocate, so a
// small file that claims a huge picture costs nothing.
struct TSizeLimit {
    int64_t Side = 0;   // largest width and largest height
    int64_t Pixels = 0; // largest width x height
};
inline constexpr TSizeLimit ConvertibleSize{8192, int64_t{1} << 24};

// Largest width or height accepted anywhere in the engine: a convertible picture doubled (the
// Super2xSaI tool's results and the converter's own doubling reach it).
inline constexpr int64_t MaxImageSide = 2 * ConvertibleSize.Side;
// Largest number of pixels (width x height) accepted anywhere in the engine.
inline constexpr int64_t MaxImagePixels = 4 * ConvertibleSize.Pixels;
// The engine's limit as a TSizeLimit (what a reader of the tool's results accepts).
inline constexpr TSizeLimit EngineSize{MaxImageSide, MaxImagePixels};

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

// True when a picture of width x height fits `limit` (0 x 0 and 0-wide pictures included).
inline bool SizeWithin(int64_t width, int64_t height, TSizeLimit limit) {
    if (width < 0 || height < 0 || width > limit.Side || height > limit.Side) return false;
    auto pixels = CheckedMul(width, height);
    return pixels && *pixels <= limit.Pixels;
}

// True when an image of width x height may be allocated (0 x 0 and 0-wide images included).
inline bool ImageSizeAllowed(int64_t width, int64_t height) {
    return SizeWithin(width, height, EngineSize);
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
