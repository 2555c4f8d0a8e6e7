// DoubledByRepetition: the picture that the resampling with rfNone makes, made directly.

#include "imaging/pixel_doubling.h"
#include "imaging/workspace.h"

#include <gtest/gtest.h>

#include <utility>

using namespace imaging;

namespace {

// A picture whose neighbouring pixels all differ, with an alpha plane of 1s and 255s (no 0,
// which the resampling would paint grey).
TPixelImage Source(int32_t w, int32_t h) {
    TPixelImage img(w, h);
    img.CreateAlpha();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            img.Pixel(x, y) =
                ColourTriple{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3),
                             static_cast<uint8_t>(x ^ y)};
            img.Alpha()->Row(y)[x] = (x + y) % 3 == 0 ? 1 : 255;
        }
    img.SetFullyOpaque(false);
    return img;
}

TPixelImage Resampled(TPixelImage img) {
    TWorkspace ws;
    ws.Image() = std::move(img);
    ws.Refresh();
    TWorkspaceProc ip(&ws);
    ip.Resample(ws.Image().Width() * 2, ws.Image().Height() * 2, rfNone);
    return ws.Image();
}

} // namespace

TEST(PixelDoubling, SameAsTheResamplingWithoutFilter) {
    // Widths around the eight-byte stores of a doubled row (a doubled pixel is six bytes).
    for (int32_t w : {1, 2, 3, 5, 8, 37}) {
        SCOPED_TRACE(w);
        const TPixelImage source = Source(w, 3);
        const TPixelImage doubled = DoubledByRepetition(source);
        EXPECT_TRUE(SamePixels(doubled, Resampled(source)));
        EXPECT_FALSE(doubled.FullyOpaque());
        TPixelImage opaque = source;
        opaque.RemoveAlpha();
        EXPECT_FALSE(DoubledByRepetition(opaque).HasAlpha());
    }

    TPixelImage twoLevel(11, 3, TPixelKind::pk1g);
    for (int32_t x = 0; x < 11; ++x)
        twoLevel.SetBit(x, x % 3, true);
    const TPixelImage doubled = DoubledByRepetition(twoLevel);
    ASSERT_EQ(doubled.Kind(), TPixelKind::pk1g);
    ASSERT_EQ(doubled.Width(), 22);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 22; ++x)
            EXPECT_EQ(doubled.Bit(x, y), twoLevel.Bit(x / 2, y / 2));
}
