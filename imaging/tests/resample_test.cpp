// Resample with rfNone and rfBilinear, checked on tiny literal pictures worked out by hand.

#include "imaging/workspace.h"

#include <gtest/gtest.h>

#include <vector>

using namespace imaging;

namespace {

// A one-channel picture: every pixel grey with the given value.
TPixelImage Grey(int32_t w, int32_t h, const std::vector<int>& values) {
    // Values are read row by row at index y * w + x, so the vector needs at least w * h entries.
    // All three channels get the same value, which lets Channel read only Red.
    TPixelImage img(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            auto v = static_cast<uint8_t>(values[static_cast<size_t>(y * w + x)]);
            img.Pixel(x, y) = ColourTriple{v, v, v};
        }
    return img;
}

// Reads the red channel in the same row-by-row order that Grey takes its values, so a result
// compares directly with a literal vector.
std::vector<int> Channel(const TPixelImage& img) {
    std::vector<int> out;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) out.push_back(img.Pixel(x, y).Red);
    return out;
}

// Reads the alpha plane through AlphaAt in the same row-by-row order as Channel.
std::vector<int> AlphaOf(const TPixelImage& img) {
    std::vector<int> out;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) out.push_back(img.AlphaAt(x, y));
    return out;
}

// The image is taken by value and moved into a fresh workspace. Refresh runs after the image is
// replaced and before the processor is built. The target is exactly twice each side, and the
// resized image is returned.
TPixelImage Doubled(TPixelImage img, TResampleFilter filter) {
    TWorkspace ws;
    ws.Image() = std::move(img);
    ws.Refresh();
    TWorkspaceProc ip(&ws);
    ip.Resample(ws.Image().Width() * 2, ws.Image().Height() * 2, filter);
    return ws.Image();
}

} // namespace

TEST(Resample, LiteralDoublings) {
    struct Case {
        const char* name;
        int32_t w, h;
        std::vector<int> in;
        TResampleFilter filter;
        std::vector<int> out;
    };
    // Traced through the formulas with edges clamped: for 2x1 bilinear, D(0,0) = (10 + 20 + 10 +
    // 20) / 4 = 15 and D(1,0) = (20 + 20) / 2 = 20. For 2x2, D(0,0) = 406 / 4 = 101, D(1,0) = (101
    // + 255) / 2 = 178 and D(0,1) = (50 + 255) / 2 = 152.
    const std::vector<Case> cases = {
        {"1x1 none", 1, 1, {77}, rfNone, {77, 77, 77, 77}},
        {"1x1 bilinear", 1, 1, {77}, rfBilinear, {77, 77, 77, 77}},
        {"2x1 none", 2, 1, {10, 20}, rfNone, {10, 10, 20, 20, 10, 10, 20, 20}},
        {"2x1 bilinear", 2, 1, {10, 20}, rfBilinear, {15, 20, 20, 20, 15, 20, 20, 20}},
        // D(2x,2y) = floor(sum of four / 4), D(2x+1,2y) = floor((S(x+1,y)+S(x+1,y+1))/2),
        // D(2x,2y+1) = floor((S(x,y+1)+S(x+1,y+1))/2), D(2x+1,2y+1) = S(x+1,y+1)
        {"2x2 bilinear",
         2,
         2,
         {0, 101, 50, 255},
         rfBilinear,
         {101, 178, 178, 178, 152, 255, 255, 255, 152, 255, 255, 255, 152, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        TPixelImage out = Doubled(Grey(c.w, c.h, c.in), c.filter);
        EXPECT_EQ(out.Width(), c.w * 2) << c.name;
        EXPECT_EQ(Channel(out), c.out) << c.name;
        // An opaque source without an alpha plane gets no plane from either filter.
        EXPECT_FALSE(out.HasAlpha()) << c.name;
    }
}

TEST(Resample, DoublingFormulasOnAWholePicture) {
    // Every target pixel of a bilinear doubling follows the four closed formulas.
    const int32_t w = 7, h = 5;
    std::vector<int> values;
    // A spread of grey levels, for example i = 0 gives 11 and i = 1 gives 84.
    for (int i = 0; i < w * h; ++i) values.push_back((i * 73 + 11) % 256);
    TPixelImage out = Doubled(Grey(w, h, values), rfBilinear);
    // Coordinates past the last column or row are clamped to it, so at x = 6 the call s(7, y)
    // reads column 6 and the edge formulas reuse edge pixels.
    auto s = [&](int32_t x, int32_t y) {
        return values[static_cast<size_t>(std::min(y, h - 1) * w + std::min(x, w - 1))];
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Integer division truncates, which is the floor here because the sums are never
            // negative.
            EXPECT_EQ(out.Pixel(2 * x, 2 * y).Red,
                      (s(x, y) + s(x + 1, y) + s(x, y + 1) + s(x + 1, y + 1)) / 4);
            EXPECT_EQ(out.Pixel(2 * x + 1, 2 * y).Red, (s(x + 1, y) + s(x + 1, y + 1)) / 2);
            EXPECT_EQ(out.Pixel(2 * x, 2 * y + 1).Red, (s(x, y + 1) + s(x + 1, y + 1)) / 2);
            EXPECT_EQ(out.Pixel(2 * x + 1, 2 * y + 1).Red, s(x + 1, y + 1));
        }
}

TEST(Resample, AlphaRowsAndTransparentGrey) {
    TPixelImage img = Grey(2, 1, {10, 250});
    img.CreateAlpha();
    img.Alpha()->Row(0)[0] = 0;
    img.Alpha()->Row(0)[1] = 255;
    // The plane now holds a 0, so the fully-opaque mark is cleared to agree with it.
    img.SetFullyOpaque(false);

    TPixelImage none = Doubled(img, rfNone);
    EXPECT_EQ(AlphaOf(none), (std::vector<int>{0, 0, 255, 255, 0, 0, 255, 255}));
    // Target (1,1) comes from the transparent source pixel with value 10, yet shows grey 128.
    EXPECT_EQ(none.Pixel(1, 1), (ColourTriple{128, 128, 128}));  // the transparent pixel
    EXPECT_FALSE(none.FullyOpaque());

    // Transparent pixels anywhere in a wider row, the source itself left as it was.
    TWorkspace wide;
    wide.Image() = Grey(11, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                20, 21, 22});
    wide.Image().CreateAlpha();
    for (int32_t x : {0, 5, 10})
        wide.Image().Alpha()->Row(1)[x] = 0;
    wide.Image().SetFullyOpaque(false);
    const TPixelImage before = wide.Image();
    TWorkspaceProc proc(&wide);
    proc.Resample(22, 4, rfNone);
    for (int32_t x = 0; x < 22; ++x) {
        // Target column x takes source column x / 2, and target row 3 takes source row 1, where
        // columns 0, 5 and 10 are transparent. Row 0 has no transparent pixels and keeps its
        // values.
        const bool transparent = x / 2 == 0 || x / 2 == 5 || x / 2 == 10;
        EXPECT_EQ(wide.Image().Pixel(x, 0).Red, before.Pixel(x / 2, 0).Red) << x;
        EXPECT_EQ(wide.Image().Pixel(x, 3).Red, transparent ? 128 : before.Pixel(x / 2, 1).Red)
            << x;
    }
    // The snapshot still equals the source, so the grey replacement shows only in the result.
    EXPECT_TRUE(SamePixels(*proc.Snapshot(), before));

    TPixelImage bil = Doubled(img, rfBilinear);
    EXPECT_EQ(AlphaOf(bil), (std::vector<int>{0, 127, 255, 255, 0, 127, 255, 255}));

    // Transparent 250 becomes grey 128 before filtering: D(0) = (128 + 10 + 128 + 10) / 4 ...
    TPixelImage right = Grey(2, 1, {10, 250});
    right.CreateAlpha();
    right.Alpha()->Row(0)[1] = 0;
    right.SetFullyOpaque(false);
    TPixelImage grey = Doubled(right, rfBilinear);
    // Columns from 1 onward read only the clamped transparent pixel, for example D(1,0) = (128 +
    // 128) / 2 = 128.
    EXPECT_EQ(Channel(grey), (std::vector<int>{69, 128, 128, 128, 69, 128, 128, 128}));

    // The mark is copied, not worked out again.
    TPixelImage marked = Grey(2, 2, {1, 2, 3, 4});
    marked.CreateAlpha();
    EXPECT_TRUE(Doubled(marked, rfBilinear).FullyOpaque());
}

TEST(Resample, TargetSizeRulesAndNoOps) {
    struct Case {
        int32_t width, height;
        int32_t expectW, expectH;
    };
    // For the 8x4 image: a negative side follows the aspect ratio of the other side (-1 with 10
    // gives 20), and a zero side keeps the current size. Two negatives give their absolute values
    // (3, 2), and 1 with -1 gives 1x1.
    for (const Case& c : {Case{-1, 10, 20, 10}, Case{0, 0, 8, 4}, Case{-3, -2, 3, 2},
                          Case{16, -1, 16, 8}, Case{0, 9, 8, 9}, Case{1, -1, 1, 1}}) {
        TWorkspace ws(8, 4);
        ws.Select(0, 0, 3, 3);
        TWorkspaceProc ip(&ws);
        ip.Resample(c.width, c.height, rfNone);
        EXPECT_EQ(ws.Image().Width(), c.expectW) << c.width << "," << c.height;
        EXPECT_EQ(ws.Image().Height(), c.expectH) << c.width << "," << c.height;
        // A snapshot is taken even when the size stays 8x4.
        EXPECT_TRUE(ip.HasSnapshot());
        // The selection survives only when the size does not change.
        EXPECT_EQ(ws.SelectionActive(), c.expectW == 8 && c.expectH == 4);
    }
    // An empty image is neither resized nor snapshotted.
    TWorkspace empty(0, 0);
    TWorkspaceProc ip(&empty);
    ip.Resample(10, 10, rfBilinear);
    EXPECT_EQ(empty.Image().Width(), 0);
    EXPECT_FALSE(ip.HasSnapshot());
}

TEST(Resample, GeneralScalesStayInsideAndMatchNearestRule) {
    // rfNone at a non-integer scale: target column i takes source column trunc(i * W / W').
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) values.push_back(i * 50);
    TWorkspace ws;
    ws.Image() = Grey(5, 1, values);
    ws.Refresh();
    TWorkspaceProc ip(&ws);
    ip.Resample(7, 3, rfNone);
    // With 5 and 7 columns, target columns 0 to 6 take source columns 0, 0, 1, 2, 2, 3, 4, for
    // example 3 * 5 / 7 = 2. The single source row is repeated on all 3 target rows.
    EXPECT_EQ(Channel(ws.Image()),
              (std::vector<int>{0, 0, 50, 100, 100, 150, 200, 0, 0, 50, 100, 100, 150, 200, 0, 0,
                                50, 100, 100, 150, 200}));
    // Shrinking and odd enlargements with bilinear run and give in-range values.
    for (auto [w2, h2] : {std::pair{3, 1}, std::pair{13, 2}, std::pair{2, 5}}) {
        TWorkspace wb;
        wb.Image() = Grey(5, 1, values);
        wb.Image().CreateAlpha();
        wb.Refresh();
        TWorkspaceProc pb(&wb);
        // Only the sizes of the image and of its alpha plane are checked after each bilinear
        // resample.
        pb.Resample(w2, h2, rfBilinear);
        EXPECT_EQ(wb.Image().Width(), w2);
        EXPECT_EQ(wb.Image().Alpha()->Width(), w2);
    }
}
