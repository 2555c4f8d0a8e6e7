#include "tools/2xsai/super2xsai.h"

#include "imaging/size_limits.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace twoxsai {

namespace {

// Pixels are handled as 0x00RRGGBB words: one compare tests all three channels at once, and the
// blends below work on the three bytes side by side without carries between them.
using TPacked = uint32_t;

inline TPacked Pack(const uint8_t* bgr) {
    return TPacked{bgr[0]} | (TPacked{bgr[1]} << 8) | (TPacked{bgr[2]} << 16);
}

inline void Unpack(TPacked p, uint8_t* bgr) {
    bgr[0] = static_cast<uint8_t>(p);
    bgr[1] = static_cast<uint8_t>(p >> 8);
    bgr[2] = static_cast<uint8_t>(p >> 16);
}

// Per channel: floor((a + b) / 2). Halving each channel first drops its lowest bit; the bit
// both had in common is added back.
inline TPacked Mix2(TPacked a, TPacked b) {
    return ((a & 0xFEFEFEu) >> 1) + ((b & 0xFEFEFEu) >> 1) + (a & b & 0x010101u);
}

// Per channel: floor((a + b + c + d) / 4). The four low two-bit parts add up to at most 12,
// so their sum stays inside its own byte.
inline TPacked Mix4(TPacked a, TPacked b, TPacked c, TPacked d) {
    TPacked high = ((a & 0xFCFCFCu) >> 2) + ((b & 0xFCFCFCu) >> 2) + ((c & 0xFCFCFCu) >> 2) +
                   ((d & 0xFCFCFCu) >> 2);
    TPacked low = (a & 0x030303u) + (b & 0x030303u) + (c & 0x030303u) + (d & 0x030303u);
    return high + ((low >> 2) & 0x030303u);
}

// One vote of the crossing-diagonals case. `first` and `second` are the two diagonal colours,
// `u` and `v` two pixels beside the diagonals. The vote goes to `first` (+1) when u and v both
// have the colour `second`, and to `second` (-1) when both have the colour `first`: the colour
// that forms the wider area yields to the thin line through it.
inline int Vote(TPacked first, TPacked second, TPacked u, TPacked v) {
    int toFirst = 0, toSecond = 0;
    if (u == first)
        ++toFirst;
    else if (u == second)
        ++toSecond;
    if (v == first)
        ++toFirst;
    else if (v == second)
        ++toSecond;
    return (toFirst < 2 ? 1 : 0) - (toSecond < 2 ? 1 : 0);
}

// The source as packed pixels with a border of repeated edge pixels: one column on the left,
// two on the right, one row above and two below, so the 4 x 4 neighbourhood of every source
// pixel lies inside the buffer.
struct TPaddedSource {
    int32_t Width = 0;  // of the source
    int32_t Height = 0; // of the source
    int32_t Stride = 0; // Width + 3
    std::vector<TPacked> Pixels;

    TPaddedSource(int32_t width, int32_t height)
        : Width(width), Height(height), Stride(width + 3),
          Pixels(static_cast<size_t>(width + 3) * static_cast<size_t>(height + 3)) {}

    // Row `y` of the source, -1 <= y <= Height + 1, at column 0 of the source.
    TPacked* Row(int32_t y) { return Pixels.data() + static_cast<size_t>(y + 1) * Stride + 1; }
    const TPacked* Row(int32_t y) const {
        return Pixels.data() + static_cast<size_t>(y + 1) * Stride + 1;
    }

    // Called once the source rows 0..Height-1 (columns 0..Width-1) are filled.
    void RepeatEdges() {
        for (int32_t y = 0; y < Height; ++y) {
            TPacked* row = Row(y);
            row[-1] = row[0];
            row[Width] = row[Width + 1] = row[Width - 1];
        }
        const size_t rowBytes = static_cast<size_t>(Stride) * sizeof(TPacked);
        std::memcpy(Row(-1) - 1, Row(0) - 1, rowBytes);
        std::memcpy(Row(Height) - 1, Row(Height - 1) - 1, rowBytes);
        std::memcpy(Row(Height + 1) - 1, Row(Height - 1) - 1, rowBytes);
    }
};

void DoublePadded(const TPaddedSource& src, uint8_t* target, size_t targetStride) {
    // Neighbourhood of source pixel (x, y), named by row (0..3 for y - 1 .. y + 2) and column
    // (0..3 for x - 1 .. x + 2); the pixel itself is p11.
    for (int32_t y = 0; y < src.Height; ++y) {
        const TPacked* r0 = src.Row(y - 1);
        const TPacked* r1 = src.Row(y);
        const TPacked* r2 = src.Row(y + 1);
        const TPacked* r3 = src.Row(y + 2);
        uint8_t* upper = target + static_cast<size_t>(2 * y) * targetStride;
        uint8_t* lower = upper + targetStride;
        for (int32_t x = 0; x < src.Width; ++x) {
            const TPacked p00 = r0[x - 1], p01 = r0[x], p02 = r0[x + 1], p03 = r0[x + 2];
            const TPacked p10 = r1[x - 1], p11 = r1[x], p12 = r1[x + 1], p13 = r1[x + 2];
            const TPacked p20 = r2[x - 1], p21 = r2[x], p22 = r2[x + 1], p23 = r2[x + 2];
            const TPacked p30 = r3[x - 1], p31 = r3[x], p32 = r3[x + 1], p33 = r3[x + 2];

            TPacked upperLeft, upperRight, lowerLeft, lowerRight;

            // The right-hand column of the block: first the two diagonals through the 2 x 2
            // square p11 p12 / p21 p22.
            const bool mainDiagonal = p11 == p22;  // "\" line
            const bool otherDiagonal = p21 == p12; // "/" line
            if (otherDiagonal && !mainDiagonal) {
                upperRight = lowerRight = p21;
            } else if (mainDiagonal && !otherDiagonal) {
                upperRight = lowerRight = p11;
            } else if (mainDiagonal && otherDiagonal) {
                int votes = Vote(p12, p11, p10, p31) + Vote(p12, p11, p01, p20) +
                            Vote(p12, p11, p23, p32) + Vote(p12, p11, p02, p13);
                if (votes > 0)
                    upperRight = lowerRight = p12;
                else if (votes < 0)
                    upperRight = lowerRight = p11;
                else
                    upperRight = lowerRight = Mix2(p11, p12);
            } else {
                // No diagonal: blend, leaning three quarters to a colour that continues a
                // longer edge.
                if (p12 == p22 && p22 == p31 && p21 != p32 && p22 != p30)
                    lowerRight = Mix4(p22, p22, p22, p21);
                else if (p11 == p21 && p21 == p32 && p31 != p22 && p21 != p33)
                    lowerRight = Mix4(p21, p21, p21, p22);
                else
                    lowerRight = Mix2(p21, p22);

                if (p12 == p22 && p12 == p01 && p11 != p02 && p12 != p00)
                    upperRight = Mix4(p12, p12, p12, p11);
                else if (p11 == p21 && p11 == p02 && p01 != p12 && p11 != p03)
                    upperRight = Mix4(p12, p11, p11, p11);
                else
                    upperRight = Mix2(p11, p12);
            }

            // The left-hand column: the pixel itself above, the pixel below it beneath, each
            // softened where a diagonal passes through the corner.
            if (mainDiagonal && !otherDiagonal && p10 == p11 && p11 != p32)
                lowerLeft = Mix2(p21, p11);
            else if (p11 == p20 && p12 == p11 && p10 != p21 && p11 != p30)
                lowerLeft = Mix2(p21, p11);
            else
                lowerLeft = p21;

            if (otherDiagonal && !mainDiagonal && p20 == p21 && p21 != p02)
                upperLeft = Mix2(p21, p11);
            else if (p10 == p21 && p22 == p21 && p20 != p11 && p21 != p00)
                upperLeft = Mix2(p21, p11);
            else
                upperLeft = p11;

            Unpack(upperLeft, upper + 6 * x);
            Unpack(upperRight, upper + 6 * x + 3);
            Unpack(lowerLeft, lower + 6 * x);
            Unpack(lowerRight, lower + 6 * x + 3);
        }
    }
}

} // namespace

void Super2xSaI(const uint8_t* source, size_t sourceStride, int32_t width, int32_t height,
                uint8_t* target, size_t targetStride) {
    if (width < 1 || height < 1) return;
    TPaddedSource src(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source + static_cast<size_t>(y) * sourceStride;
        TPacked* out = src.Row(y);
        for (int32_t x = 0; x < width; ++x)
            out[x] = Pack(in + 3 * x);
    }
    src.RepeatEdges();
    DoublePadded(src, target, targetStride);
}

imaging::TPixelImage Super2xSaI(const imaging::TPixelImage& source) {
    const int32_t width = source.Width(), height = source.Height();
    if (source.Empty()) return imaging::TPixelImage(0, 0, imaging::TPixelKind::pk24RGB);
    if (!imaging::ImageSizeAllowed(2 * int64_t{width}, 2 * int64_t{height}))
        throw std::length_error("The doubled picture would be too large");
    if (source.Kind() != imaging::TPixelKind::pk24RGB && source.Kind() != imaging::TPixelKind::pk1g)
        throw std::invalid_argument("Only 24-bit and two-level pictures can be doubled");

    TPaddedSource src(width, height);
    for (int32_t y = 0; y < height; ++y) {
        TPacked* out = src.Row(y);
        if (source.Kind() == imaging::TPixelKind::pk24RGB) {
            const uint8_t* in = source.Row(y);
            for (int32_t x = 0; x < width; ++x)
                out[x] = Pack(in + 3 * x);
        } else {
            for (int32_t x = 0; x < width; ++x)
                out[x] = source.Bit(x, y) ? 0xFFFFFFu : 0u;
        }
    }
    src.RepeatEdges();

    imaging::TPixelImage result(2 * width, 2 * height, imaging::TPixelKind::pk24RGB);
    DoublePadded(src, result.Bits(), result.RowStride());
    return result;
}

void AlignRows(imaging::TPixelImage& image) {
    if (image.Height() < 2) return;
    std::memmove(image.Row(0), image.Row(1),
                 static_cast<size_t>(image.Height() - 1) * image.RowStride());
}

} // namespace twoxsai
