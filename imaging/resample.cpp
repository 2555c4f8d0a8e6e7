// Resample: scaling the whole image of a workspace with rfNone (nearest pixel) or rfBilinear
// (area-weighted pieces, each valued by bilinear interpolation at its far corner). Both work
// row by row; the results are exact to the arithmetic below, which the tests pin down.

#include "imaging/pixel_doubling.h"
#include "imaging/pixel_runs.h"
#include "imaging/size_limits.h"
#include "imaging/workspace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace imaging {

namespace {

struct TPiece {
    int32_t Source;   // source column (or row) the piece lies in
    double Extent;    // width (or height) of the piece
    double Fraction;  // end fraction fx (or fy) inside the source pixel
    int32_t Target;   // target column (or row) it belongs to
    bool Closes;      // the piece closes its target column (or row)
};

// The walk along one axis: pieces end at source pixel boundaries c + 1 or at target boundaries
// B = k * g, whichever comes first (with the 0.0001 tolerance of the original arithmetic).
std::vector<TPiece> WalkPieces(int32_t sourceSize, int32_t targetSize, double g) {
    std::vector<TPiece> pieces;
    pieces.reserve(static_cast<size_t>(sourceSize) + static_cast<size_t>(targetSize) + 2);
    double start = 0.0;
    double boundary = g;
    int32_t c = 0;
    int32_t t = 0;
    while (t < targetSize) {
        if (c + 1 + 0.0001 < boundary) {
            const double end = c + 1;
            pieces.push_back({std::min(c, sourceSize - 1), end - start, 1.0, t, false});
            start = end;
            ++c;
        } else {
            pieces.push_back({std::min(c, sourceSize - 1), boundary - start, boundary - c, t, true});
            start = boundary;
            ++t;
            boundary += g;
        }
    }
    return pieces;
}

constexpr ColourTriple TransparentGrey{128, 128, 128};

// One doubled 24-bit row: each source pixel twice. Pixels whose alpha in `alpha` (when given) is
// 0 are written as TransparentGrey.
void DoubleRow(const uint8_t* in, int32_t width, const uint8_t* alpha, uint8_t* out) {
    if (width <= 0) return;
    if (alpha)
        runs::DoublePixelsOrGrey(in, alpha, static_cast<size_t>(width),
                                 runs::Key(TransparentGrey), out);
    else
        runs::DoublePixels(in, static_cast<size_t>(width), out);
}

// rfNone. With `transparent` (the source's alpha plane), pixels of alpha 0 come out as
// TransparentGrey, as if the source had been painted first.
void ResampleNone(const TPixelImage& src, TPixelImage& dst, const TPixelImage* transparent) {
    const int32_t w = src.Width(), h = src.Height();
    const int32_t w2 = dst.Width(), h2 = dst.Height();
    const double rx = static_cast<double>(w) / w2;
    const double ry = static_cast<double>(h) / h2;
    std::vector<int32_t> columns(static_cast<size_t>(w2));
    for (int32_t i = 0; i < w2; ++i)
        columns[static_cast<size_t>(i)] = std::min(static_cast<int32_t>(i * rx), w - 1);
    const bool doubling = w2 == 2 * w; // then column i is exactly i / 2

    int32_t previousRow = -1;
    for (int32_t j = 0; j < h2; ++j) {
        const int32_t sy = std::min(static_cast<int32_t>(j * ry), h - 1);
        if (sy == previousRow) {
            std::memcpy(dst.Row(j), std::as_const(dst).Row(j - 1), dst.RowStride());
            continue;
        }
        previousRow = sy;
        if (src.Kind() == TPixelKind::pk24RGB) {
            const uint8_t* alpha = nullptr;
            if (transparent) {
                alpha = transparent->Row(sy);
                if (std::memchr(alpha, 0, static_cast<size_t>(w)) == nullptr) alpha = nullptr;
            }
            if (doubling) {
                DoubleRow(src.Row(sy), w, alpha, dst.Row(j));
                continue;
            }
            const ColourTriple* in = reinterpret_cast<const ColourTriple*>(src.Row(sy));
            ColourTriple* out = reinterpret_cast<ColourTriple*>(dst.Row(j));
            for (int32_t i = 0; i < w2; ++i) {
                const int32_t sx = columns[static_cast<size_t>(i)];
                out[i] = alpha && alpha[sx] == 0 ? TransparentGrey : in[sx];
            }
        } else if (src.Kind() == TPixelKind::pk1g) {
            for (int32_t i = 0; i < w2; ++i)
                dst.SetBit(i, j, src.Bit(columns[static_cast<size_t>(i)], sy));
        } else {
            const uint8_t* in = src.Row(sy);
            uint8_t* out = dst.Row(j);
            if (doubling) {
                runs::DoubleBytes(in, static_cast<size_t>(w), out);
            } else {
                for (int32_t i = 0; i < w2; ++i) out[i] = in[columns[static_cast<size_t>(i)]];
            }
        }
    }
}

// Paints every fully transparent pixel of the 24-bit `img` TransparentGrey. Rows without a
// transparent pixel are left alone: a snapshot that shares the pixels keeps sharing them until
// a row is really written.
void PaintTransparentGrey(TPixelImage& img) {
    const size_t width = static_cast<size_t>(img.Width());
    for (int32_t y = 0; y < img.Height(); ++y) {
        const uint8_t* a = std::as_const(*img.Alpha()).Row(y);
        if (std::memchr(a, 0, width) == nullptr) continue;
        ColourTriple* row = reinterpret_cast<ColourTriple*>(img.Row(y));
        for (size_t x = 0; x < width; ++x)
            if (a[x] == 0) row[x] = TransparentGrey;
    }
}

// Colour pixels with rfBilinear: the area-weighted sum of the pieces of each target pixel.
void ResampleBilinear(const TPixelImage& src, TPixelImage& dst) {
    const int32_t w = src.Width(), h = src.Height();
    const int32_t w2 = dst.Width(), h2 = dst.Height();
    const double gx = static_cast<double>(w) / w2;
    const double gy = static_cast<double>(h) / h2;
    const bool enlargeX = gx < 1.0;
    const bool enlargeY = gy < 1.0;
    const double scale = 1.0 / (gx * gy);

    std::vector<TPiece> across = WalkPieces(w, w2, gx);
    std::vector<TPiece> down = WalkPieces(h, h2, gy);
    // Pieces of zero area add nothing to an accumulator; leaving them out changes no result.
    std::erase_if(across, [](const TPiece& p) { return p.Extent == 0.0; });

    std::vector<double> acc(static_cast<size_t>(w2) * 3, 0.0);
    for (const TPiece& vp : down) {
        if (vp.Extent != 0.0) {
            const int32_t r = vp.Source;
            const int32_t r1 = std::min(r + 1, h - 1);
            const double fy = vp.Fraction;
            const uint8_t* row0 = src.Row(r);
            const uint8_t* row1 = src.Row(r1);
            for (const TPiece& hp : across) {
                const int32_t x = hp.Source;
                const int32_t x1 = std::min(x + 1, w - 1);
                const double fx = hp.Fraction;
                const double area = hp.Extent * vp.Extent;
                double* a = &acc[static_cast<size_t>(hp.Target) * 3];
                for (int ch = 0; ch < 3; ++ch) {
                    const double s00 = row0[3 * x + ch];
                    double v;
                    if (enlargeX && enlargeY) {
                        const double s10 = row0[3 * x1 + ch];
                        const double s01 = row1[3 * x + ch];
                        const double s11 = row1[3 * x1 + ch];
                        v = (1 - fy) * ((1 - fx) * s00 + fx * s10) +
                            fy * ((1 - fx) * s01 + fx * s11);
                    } else if (enlargeX) {
                        v = (1 - fx) * s00 + fx * row0[3 * x1 + ch];
                    } else if (enlargeY) {
                        v = (1 - fy) * s00 + fy * row1[3 * x + ch];
                    } else {
                        v = s00;
                    }
                    a[ch] += area * v;
                }
            }
        }
        if (vp.Closes) {
            uint8_t* out = dst.Row(vp.Target);
            for (size_t k = 0; k < acc.size(); ++k) {
                const double value = std::trunc(acc[k] * scale);
                out[k] = static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
                acc[k] = 0.0;
            }
        }
    }
}

// One axis of the separable alpha rule: `count` lines of `srcLen` samples, read with `get`
// (line, index) and written with `put` (line, index, value) at `dstLen` samples.
template <class Get, class Put>
void ScaleAlphaAxis(int32_t count, int32_t srcLen, int32_t dstLen, Get get, Put put) {
    const double e = static_cast<double>(dstLen) / srcLen;
    for (int32_t line = 0; line < count; ++line) {
        for (int32_t i = 0; i < dstLen; ++i) {
            int32_t value;
            if (e > 1.0) {
                const double t = i / e;
                const auto i0 = static_cast<int32_t>(t);
                const auto f = static_cast<int32_t>((t - i0) * 131072);
                const int32_t i1 = std::min(i0 + 1, srcLen - 1);
                const int32_t a0 = get(line, i0);
                const int32_t a1 = get(line, i1);
                value = a0 + (((a1 - a0) * f) >> 17); // >> floors negative values too
            } else {
                const auto i0 = std::min(static_cast<int32_t>(i / e), srcLen - 1);
                const auto i1 = std::clamp(
                    static_cast<int32_t>(std::min(i + 1, dstLen - 1) / e + 0.0000000001), i0,
                    srcLen - 1);
                int32_t sum = 0;
                for (int32_t k = i0; k <= i1; ++k) sum += get(line, k);
                value = sum / (i1 - i0 + 1);
            }
            put(line, i, static_cast<uint8_t>(value & 0xFF));
        }
    }
}

TPixelImage ResampleAlphaBilinear(const TPixelImage& plane, int32_t w2, int32_t h2) {
    const int32_t w = plane.Width(), h = plane.Height();
    if (w2 == w && h2 == h) return plane;
    TPixelImage out = TPixelImage::Uninitialized(w2, h2, TPixelKind::pk8g);
    TPixelImage mid = TPixelImage::Uninitialized(w2, h, TPixelKind::pk8g);
    ScaleAlphaAxis(
        h, w, w2, [&](int32_t y, int32_t x) { return int32_t{plane.Row(y)[x]}; },
        [&](int32_t y, int32_t x, uint8_t v) { mid.Row(y)[x] = v; });
    ScaleAlphaAxis(
        w2, h, h2, [&](int32_t x, int32_t y) { return int32_t{std::as_const(mid).Row(y)[x]}; },
        [&](int32_t x, int32_t y, uint8_t v) { out.Row(y)[x] = v; });
    return out;
}

} // namespace

void TWorkspaceProc::Resample(int32_t width, int32_t height, TResampleFilter filter) {
    if (!workspace_) return;
    TWorkspace& ws = *workspace_;
    TPixelImage& img = ws.image_;
    const int64_t w = img.Width(), h = img.Height();
    if (w == 0 || h == 0) return;

    int64_t w2 = width == -1 ? int64_t{height} * w / h : width == 0 ? w : std::llabs(width);
    w2 = std::max<int64_t>(w2, 1);
    int64_t h2 = height == -1 ? w2 * h / w : height == 0 ? h : std::llabs(height);
    h2 = std::max<int64_t>(h2, 1);
    if (!ImageSizeAllowed(w2, h2)) return; // beyond what the engine can hold: no change

    TakeSnapshot();
    TPixelImage next = TPixelImage::Uninitialized(static_cast<int32_t>(w2),
                                                  static_cast<int32_t>(h2), img.Kind());

    // Fully transparent pixels are painted grey first, so that their hidden colour never bleeds
    // into the result. rfNone copies each pixel as it is, so it gives the grey to the copies
    // instead (the same result, without writing into the source, whose pixels the snapshot
    // shares). rfBilinear blends neighbours: the source itself is painted.
    const bool bilinear = filter != rfNone && img.Kind() == TPixelKind::pk24RGB;
    const TPixelImage* transparent =
        img.HasAlpha() && img.Kind() == TPixelKind::pk24RGB ? img.Alpha() : nullptr;
    if (transparent && bilinear) PaintTransparentGrey(img);

    if (bilinear)
        ResampleBilinear(img, next);
    else
        ResampleNone(img, next, transparent);

    if (img.HasAlpha()) {
        TPixelImage plane = [&] {
            if (!bilinear) {
                TPixelImage p =
                    TPixelImage::Uninitialized(next.Width(), next.Height(), TPixelKind::pk8g);
                ResampleNone(*img.Alpha(), p, nullptr);
                return p;
            }
            return ResampleAlphaBilinear(*img.Alpha(), next.Width(), next.Height());
        }();
        next.SetAlpha(std::move(plane), img.FullyOpaque());
    }
    img = std::move(next);
    ws.Refresh();
}

void TWorkspaceProc::GreyTransparent() {
    if (!workspace_) return;
    TPixelImage& img = workspace_->image_;
    if (img.Empty() || !img.HasAlpha() || img.Kind() != TPixelKind::pk24RGB) return;
    TakeSnapshot();
    PaintTransparentGrey(img);
}

TPixelImage DoubledByRepetition(const TPixelImage& image) {
    const int32_t width = 2 * image.Width(), height = 2 * image.Height();
    TPixelImage out = TPixelImage::Uninitialized(width, height, image.Kind());
    ResampleNone(image, out, nullptr);
    if (image.HasAlpha()) {
        TPixelImage plane = TPixelImage::Uninitialized(width, height, TPixelKind::pk8g);
        ResampleNone(*image.Alpha(), plane, nullptr);
        out.SetAlpha(std::move(plane), image.FullyOpaque());
    }
    return out;
}

} // namespace imaging
