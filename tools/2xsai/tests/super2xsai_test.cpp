// The filter itself: sizes, flat areas, two-level input, and a pixel-for-pixel comparison with
// ffmpeg's independent implementation of the same published filter.

#include "test_support.h"
#include "tools/2xsai/super2xsai.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twoxsai::test {
namespace {

using imaging::ColourTriple;
using imaging::TPixelImage;

bool AllPixels(const TPixelImage& picture, ColourTriple colour) {
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x)
            if (!(picture.Pixel(x, y) == colour)) return false;
    return true;
}

TEST(Super2xSaI, DoublesEverySizeAndKeepsFlatColour) {
    // Widths that hit every row-padding remainder, single rows and columns, and the sizes the
    // converter hands over (an autotile block with margins, the chip set strips).
    const struct {
        int32_t Width, Height;
    } sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 5}, {5, 3}, {48, 68}, {97, 776}};
    const ColourTriple colour{17, 201, 99};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
        TPixelImage source(size.Width, size.Height);
        source.FillColour(imaging::ToColour(colour));
        TPixelImage doubled = Super2xSaI(source);
        EXPECT_EQ(doubled.Width(), 2 * size.Width);
        EXPECT_EQ(doubled.Height(), 2 * size.Height);
        EXPECT_EQ(doubled.Kind(), imaging::TPixelKind::pk24RGB);
        EXPECT_FALSE(doubled.HasAlpha());
        EXPECT_TRUE(AllPixels(doubled, colour));
        AlignRows(doubled);
        EXPECT_TRUE(AllPixels(doubled, colour));
    }
    EXPECT_TRUE(Super2xSaI(TPixelImage(0, 0)).Empty());
}

TEST(Super2xSaI, AlignRowsMovesUpAndRepeatsTheLastRow) {
    TPixelImage picture(2, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 2; ++x)
            picture.Pixel(x, y) = ColourTriple{static_cast<uint8_t>(y), 0, 0};
    AlignRows(picture);
    const uint8_t expected[] = {1, 2, 3, 3};
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(picture.Pixel(1, y).Blue, expected[y]) << y;
}

TEST(Super2xSaI, TwoLevelPictureDoublesLikeItsBlackAndWhiteColours) {
    const ColourTriple black{0, 0, 0}, white{255, 255, 255};
    TPixelImage colour = RandomPicture(21, 13, {black, white}, 7);
    TPixelImage twoLevel(21, 13, imaging::TPixelKind::pk1g);
    for (int32_t y = 0; y < 13; ++y)
        for (int32_t x = 0; x < 21; ++x)
            twoLevel.SetBit(x, y, colour.Pixel(x, y) == white);
    EXPECT_TRUE(imaging::SamePixels(Super2xSaI(twoLevel), Super2xSaI(colour)));
}

// --- comparison with ffmpeg ------------------------------------------------------------------

struct TFfmpegCase {
    const char* Name;
    int32_t Width, Height;
    std::vector<ColourTriple> Palette;
    uint32_t Seed;
};

std::vector<ColourTriple> ManyColours(int count) {
    std::vector<ColourTriple> colours;
    uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        colours.push_back({static_cast<uint8_t>(state >> 8), static_cast<uint8_t>(state >> 16),
                           static_cast<uint8_t>(state >> 24)});
    }
    return colours;
}

std::string CaseName(const testing::TestParamInfo<TFfmpegCase>& param) {
    return param.param.Name;
}

class Super2xSaIAgainstFfmpeg : public testing::TestWithParam<TFfmpegCase> {};

TEST_P(Super2xSaIAgainstFfmpeg, SamePixels) {
    if (!FfmpegAvailable()) GTEST_SKIP() << "ffmpeg with the super2xsai filter is not installed";
    const TFfmpegCase& c = GetParam();
    TScratchFolder folder;
    TPixelImage source = RandomPicture(c.Width, c.Height, c.Palette, c.Seed);
    TPixelImage theirs = FfmpegSuper2xSaI(source, folder.Path());
    ASSERT_FALSE(theirs.Empty()) << "ffmpeg failed";
    TPixelImage ours = Super2xSaI(source);
    // Both repeat the edge pixels beyond the picture, so even the outermost rows and columns
    // agree. The exception is a picture of one or two columns, whose right-hand output column
    // ffmpeg blends with black (it takes the pixels beyond the row as black there); ours keeps
    // repeating the edge, so a flat picture stays flat.
    TDifference difference = Compare(ours, theirs, 2);
    EXPECT_EQ(difference.InsideMargin, 0);
    if (c.Width >= 3) {
        EXPECT_EQ(difference.Pixels, 0) << "the first difference is at (" << difference.FirstX
                                        << ", " << difference.FirstY << ")";
    }
}

// Odd channel values make the rounding of the blends visible.
const ColourTriple Dark{1, 3, 5}, Light{254, 253, 251}, Red{7, 19, 240}, Green{33, 201, 77},
    Blue{255, 128, 1}, Grey{127, 127, 127}, Brown{21, 69, 139}, Sand{133, 190, 229};

INSTANTIATE_TEST_SUITE_P(
    Pictures, Super2xSaIAgainstFfmpeg,
    testing::Values(
        TFfmpegCase{"TwoColours", 37, 23, {Dark, Light}, 1},
        TFfmpegCase{"TwoColoursWide", 96, 20, {Red, Green}, 2},
        TFfmpegCase{"ThreeColours", 41, 29, {Dark, Light, Red}, 3},
        TFfmpegCase{"FourColours", 64, 48, {Red, Green, Blue, Grey}, 4},
        TFfmpegCase{"EightColours", 50, 41, {Dark, Light, Red, Green, Blue, Grey, Brown, Sand}, 5},
        TFfmpegCase{"ManyColours", 31, 17, ManyColours(200), 6},
        TFfmpegCase{"OneColumn", 1, 9, {Dark, Light}, 7},
        TFfmpegCase{"OneRow", 9, 1, {Dark, Light}, 8},
        TFfmpegCase{"TwoByTwo", 2, 2, {Dark, Light}, 9},
        TFfmpegCase{"AutotileBlock", 48, 68, {Brown, Sand, Green}, 10}),
    CaseName);

} // namespace
} // namespace twoxsai::test
