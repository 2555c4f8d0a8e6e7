// Conversions through the real Super2xSaI tool (skipped while it has not been built): its
// results must line up with the converter's fixed crops.

#include "test_support.h"

#include "converter/core/paths.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace convtest;
using conversion::FilterSuper2xSaI;

class RealTool : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        tool_ = convtest::RealTool();
        if (!tool_)
            GTEST_SKIP() << "the Super2xSaI tool has not been built: " << PORTEVAL_REAL_TOOL;
    }
    std::optional<fs::path> tool_;
};

// Every 16 x 16 tile one colour; four tiles (the key tile among them) in the key colour.
TImg UniformTiles() {
    TImg s(480, 256);
    for (int32_t y = 0; y < s.H; ++y)
        for (int32_t x = 0; x < s.W; ++x) {
            int32_t tx = x / 16, ty = y / 16;
            bool key = (tx == 18 && ty == 8) || (tx == 0 && ty == 0) || (tx == 25 && ty == 3) ||
                       (tx == 13 && ty == 2);
            s.At(x, y) = key ? Magenta : TableColour((tx * 7 + ty * 11) % 250);
        }
    return s;
}

// The inside of every 32 x 32 tile of `png` (4 pixels in from each edge, beyond the filter's
// reach into the neighbouring tiles) is the colour of source tile `sourceTile(tx, ty)`.
template <typename F> void CheckTiles(const TPngFile& png, const TImg& source, F sourceTile) {
    for (int32_t ty = 0; ty < png.H / 32; ++ty)
        for (int32_t tx = 0; tx < png.W / 32; ++tx) {
            auto [sx, sy] = sourceTile(tx, ty);
            const uint32_t colour = source.At(sx * 16, sy * 16);
            for (int32_t y = ty * 32 + 4; y < ty * 32 + 28; ++y)
                for (int32_t x = tx * 32 + 4; x < tx * 32 + 28; ++x) {
                    ASSERT_EQ(png.Colour(x, y), colour)
                        << "tile " << tx << "," << ty << " at " << x << "," << y;
                }
        }
}

TEST_P(RealTool, ChipSetTilesLineUpWithTheGrid) {
    const bool correct = GetParam();
    TScratch scratch;
    TImg source = UniformTiles();
    WritePicture(scratch.Source("ChipSet", "tiles.bmp"), source);
    THarness run(scratch);
    run.Form.Conv.ToolPath = *tool_;
    auto failure = run.Run(Settings(scratch, {"ChipSet"}, FilterSuper2xSaI, false, correct));
    ASSERT_FALSE(failure) << failure->Message();

    auto folder = scratch.Target / "ChipSet" / "tiles";
    auto tileset = ReadPng(folder / "tiles.png");
    ASSERT_TRUE(tileset);
    ASSERT_EQ(tileset->W, 192);
    ASSERT_EQ(tileset->H, 1536);
    ASSERT_EQ(tileset->ColourType, 6);
    CheckTiles(*tileset, source, [](int32_t tx, int32_t ty) {
        return std::pair{12 + 6 * (ty / 16) + tx, ty % 16};
    });
    // The key colour is transparent, the other tiles opaque.
    for (int32_t ty = 0; ty < 48; ++ty)
        for (int32_t tx = 0; tx < 6; ++tx) {
            int32_t sx = 12 + 6 * (ty / 16) + tx, sy = ty % 16;
            bool key = source.At(sx * 16, sy * 16) == Magenta;
            EXPECT_EQ(tileset->Alpha(tx * 32 + 16, ty * 32 + 16), key ? 0 : 255) << tx << "," << ty;
        }

    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE("autotile " + std::to_string(n));
        auto tile = ReadPng(
            folder / conversion::PathFromUtf8("AutoTile n\xC2\xB0" + std::to_string(n) + ".png"));
        ASSERT_TRUE(tile);
        ASSERT_EQ(tile->W, 96);
        ASSERT_EQ(tile->H, 128);
        EXPECT_EQ(tile->ColourType, 2);
        const int32_t bx = (n - 1) % 4, by = (n - 1) / 4;
        CheckTiles(*tile, source, [&](int32_t tx, int32_t ty) {
            return std::pair{bx * 3 + tx, by * 4 + ty};
        });
    }
}

TEST_P(RealTool, CharactersAndOthersComeOutDoubledInTrueColour) {
    const bool correct = GetParam();
    TScratch scratch;
    TImg sheet(288, 256, Magenta);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 288; ++x)
            if (x % 24 >= 6 && x % 24 < 18 && y % 32 >= 6)
                sheet.At(x, y) = TableColour(x / 24 + y / 32);
    WritePicture(scratch.Source("CharSet", "hero.bmp"), sheet);
    TImg monster(50, 40, Magenta);
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 10; x < 40; ++x)
            monster.At(x, y) = TableColour(x + y);
    WritePicture(scratch.Source("Monster", "bat.png"), monster);
    WritePicture(scratch.Source("Backdrop", "sky.bmp"), TImg(40, 30, Rgb(20, 90, 200)));
    THarness run(scratch);
    run.Form.Conv.ToolPath = *tool_;
    auto failure = run.Run(
        Settings(scratch, {"CharSet", "Monster", "Backdrop"}, FilterSuper2xSaI, false, correct));
    ASSERT_FALSE(failure) << failure->Message();

    for (int n = 1; n <= 8; ++n) {
        auto character =
            ReadPng(scratch.Target / "CharSet" / "hero" /
                    conversion::PathFromUtf8("Character n\xC2\xB0" + std::to_string(n) + ".png"));
        ASSERT_TRUE(character) << n;
        EXPECT_EQ(character->W, 192);
        EXPECT_EQ(character->H, 256);
        EXPECT_EQ(character->ColourType, 2);
        // Frame centres keep their colours; frame corners are the key colour.
        EXPECT_EQ(character->Colour(0, 0), Magenta);
        EXPECT_EQ(character->Colour(48 + 24, 64 + 40),
                  sheet.At(((n - 1) % 4) * 72 + 12, ((n - 1) / 4) * 128 + 96 + 20));
    }
    auto bat = ReadPng(scratch.Target / "Monster" / "bat.png");
    ASSERT_TRUE(bat);
    EXPECT_EQ(bat->W, 100);
    EXPECT_EQ(bat->H, 80);
    EXPECT_EQ(bat->ColourType, 2);
    for (int32_t y : {0, 1, 77, 78, 79})
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(bat->Colour(x, y), Magenta) << x << "," << y;
    // Whole pictures keep the tool's placement: two rows higher than plain doubling.
    EXPECT_EQ(bat->Colour(50, 40), monster.At(25, 21));
    auto sky = ReadPng(scratch.Target / "Backdrop" / "sky.png");
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->W, 80);
    EXPECT_EQ(sky->H, 60);
    EXPECT_EQ(sky->Colour(40, 30), Rgb(20, 90, 200));
}

INSTANTIATE_TEST_SUITE_P(Correction, RealTool, testing::Bool(), [](const auto& param) {
    return std::string(param.param ? "Corrected" : "Uncorrected");
});

} // namespace
