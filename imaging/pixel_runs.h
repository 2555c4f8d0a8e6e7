#pragma once
// Fast row kernels for the passes over whole pictures (palette reduction, transparency,
// doubling, palette rows). A doubled picture of 640 x 480 has over a million pixels, and a run
// writes hundreds of them per second: these kernels look at 8 or 16 bytes at a time (SSE2, which
// every x86-64 processor has, where available; plain 64-bit words elsewhere) and let a pass jump
// over runs of one colour. Internal to the imaging library; every kernel gives exactly what its
// one-pixel-at-a-time definition in the comment gives.

#include "imaging/colour.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PORTEVAL_SSE2 1
#endif

namespace imaging::runs {

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A pixel's three bytes as one number (blue in the low byte).
inline uint32_t Key(ColourTriple c) {
    return uint32_t{c.Blue} | uint32_t{c.Green} << 8 | uint32_t{c.Red} << 16;
}

// Key of pixel x of a 24-bit row, read as one four-byte word: the pixel must not be the last of
// its row, whose fourth byte could lie past the picture.
inline uint32_t KeyAt(const uint8_t* row, int32_t x) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, row + 3 * static_cast<size_t>(x), 4);
        return v & 0xFFFFFFu;
    } else {
        return Key(reinterpret_cast<const ColourTriple*>(row)[x]);
    }
}

// Key of pixel x of a 24-bit row of `width` pixels, whichever it is.
inline uint32_t KeyAt(const uint8_t* row, int32_t x, int32_t width) {
    return x + 1 < width ? KeyAt(row, x) : Key(reinterpret_cast<const ColourTriple*>(row)[x]);
}

// The first pixel at or after `x` (x >= 1) that differs from its left neighbour; `width` when
// none does. A pixel equals its left neighbour exactly when each of its bytes equals the byte
// three places before it, so the bytes are compared in blocks.
inline int32_t RunEnd(const ColourTriple* row, int32_t x, int32_t width) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
    const size_t end = 3 * static_cast<size_t>(width);
    size_t i = 3 * static_cast<size_t>(x);
#ifdef PORTEVAL_SSE2
    while (i + 16 <= end) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 3));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)));
        if (same != 0xFFFFu)
            return static_cast<int32_t>((i + static_cast<size_t>(std::countr_one(same))) / 3);
        i += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        while (i + 8 <= end) {
            const uint64_t diff = Load64(bytes + i) ^ Load64(bytes + i - 3);
            if (diff != 0)
                return static_cast<int32_t>((i + static_cast<size_t>(std::countr_zero(diff)) / 8) / 3);
            i += 8;
        }
    }
    for (; i < end; ++i)
        if (bytes[i] != bytes[i - 3]) return static_cast<int32_t>(i / 3);
    return width;
}

// The n bytes from p take `value`; `room` (n or more) bytes from p may be written over, which
// lets a short fill be one eight-byte store.
inline void FillBytes(uint8_t* p, size_t n, size_t room, uint8_t value) {
    if (n <= 8 && room >= 8) {
        const uint64_t pattern = 0x0101010101010101ull * value;
        std::memcpy(p, &pattern, 8);
    } else {
        std::memset(p, value, n);
    }
}

// True when every byte of [p, p + n) is `value`.
inline bool AllBytesAre(const uint8_t* p, size_t n, uint8_t value) {
    const uint64_t pattern = 0x0101010101010101ull * value;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (Load64(p + i) != pattern) return false;
    for (; i < n; ++i)
        if (p[i] != value) return false;
    return true;
}

// Each byte of `in` twice into `out` (2n bytes).
inline void DoubleBytes(const uint8_t* in, size_t n, uint8_t* out) {
    size_t i = 0;
#ifdef PORTEVAL_SSE2
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(v, v));
    }
#endif
    for (; i < n; ++i)
        out[2 * i] = out[2 * i + 1] = in[i];
}

// Each three-byte pixel of `in` twice into `out` (6n bytes).
inline void DoublePixels(const uint8_t* in, size_t n, uint8_t* out) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes stored for every six written: the two extra bytes are overwritten by the
        // next pixel. The last pixel, whose extra bytes could lie past the row, and whose four-
        // byte load could read past it, goes the slow way.
        for (; i + 1 < n; ++i) {
            uint32_t v;
            std::memcpy(&v, in + 3 * i, 4);
            v &= 0xFFFFFFu;
            const uint64_t pair = uint64_t{v} | uint64_t{v} << 24;
            std::memcpy(out + 6 * i, &pair, 8);
        }
    }
    for (; i < n; ++i) {
        std::memcpy(out + 6 * i, in + 3 * i, 3);
        std::memcpy(out + 6 * i + 3, in + 3 * i, 3);
    }
}

// DoublePixels where alpha[i] is 0 gives `grey` (a key as Key gives it) for pixel i instead.
inline void DoublePixelsOrGrey(const uint8_t* in, const uint8_t* alpha, size_t n, uint32_t grey,
                               uint8_t* out) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // As DoublePixels, the choice made without a branch: transparent pixels come in long
        // runs and short ones alike.
        for (; i + 1 < n; ++i) {
            uint32_t v;
            std::memcpy(&v, in + 3 * i, 4);
            const uint32_t transparent = 0u - static_cast<uint32_t>(alpha[i] == 0);
            v = ((v & 0xFFFFFFu) & ~transparent) | (grey & transparent);
            const uint64_t pair = uint64_t{v} | uint64_t{v} << 24;
            std::memcpy(out + 6 * i, &pair, 8);
        }
    }
    for (; i < n; ++i) {
        const uint8_t greyBytes[3] = {static_cast<uint8_t>(grey), static_cast<uint8_t>(grey >> 8),
                                      static_cast<uint8_t>(grey >> 16)};
        const uint8_t* pixel = alpha[i] == 0 ? greyBytes : in + 3 * i;
        std::memcpy(out + 6 * i, pixel, 3);
        std::memcpy(out + 6 * i + 3, pixel, 3);
    }
}

// out[x] = alpha[x] == 255 ? index[x] + 1 : 0 for x < n: the rows of a palette with a
// transparent entry 0 in front.
inline void IndexAfterTransparent(const uint8_t* index, const uint8_t* alpha, size_t n,
                                  uint8_t* out) {
    size_t x = 0;
#ifdef PORTEVAL_SSE2
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i one = _mm_set1_epi8(1);
    for (; x + 16 <= n; x += 16) {
        const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + x));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x));
        const __m128i mask = _mm_cmpeq_epi8(a, opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_and_si128(mask, _mm_add_epi8(i, one)));
    }
#endif
    for (; x < n; ++x)
        out[x] = alpha[x] == 255 ? static_cast<uint8_t>(index[x] + 1) : uint8_t{0};
}

} // namespace imaging::runs
