// Conversions through the real Super2xSaI tool (skipped while it has not been built): its
// results must line up with the converter's fixed crops.

#include "test_support.h"

#include "converter/core/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace convtest;
using conversion::TFilter;

class RealTool : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        tool_ = convtest::RealTool();
        if (!tool_)
            GTEST_SKIP() << "the Super2xSaI tool has not been built: " << PORTEVAL_REAL_TOOL;
    }
    std::optional<fs::path> tool_;
};

// Every 16 x 16 tile one colour; seven tiles in the key colour: the key tile, one in an
// autotile block, and one in each strip, three of them in the strip's last tile column.
TImg UniformTiles() {
    TImg s(480, 256);
    const std::set<std::pair<int32_t, int32_t>> keyTiles = {{18, 8}, {0, 0},   {25, 3}, {13, 2},
                                                            {17, 5}, {23, 15}, {29, 0}};
    for (int32_t y = 0; y < s.H; ++y)
        for (int32_t x = 0; x < s.W; ++x) {
            int32_t tx = x / 16, ty = y / 16;
            s.At(x, y) = keyTiles.count({tx, ty}) ? Magenta : TableColour((tx * 7 + ty * 11) % 250);
        }
    return s;
}

// Every 32 x 32 tile of `png` is the colour of source tile `sourceTile(tx, ty)`, but for the
// 4 pixels next to another tile, which the filter blends with it. Along the picture's own
// edges the tile's colour must reach the last pixel: the tool's margins there repeat it.
template <typename F> void CheckTiles(const TPngFile& png, const TImg& source, F sourceTile) {
    const int32_t columns = png.W / 32, rows = png.H / 32;
    for (int32_t ty = 0; ty < rows; ++ty)
        for (int32_t tx = 0; tx < columns; ++tx) {
            auto [sx, sy] = sourceTile(tx, ty);
            const uint32_t colour = source.At(sx * 16, sy * 16);
            const int32_t top = ty * 32 + (ty > 0 ? 4 : 0);
            const int32_t bottom = ty * 32 + (ty + 1 < rows ? 28 : 32);
            const int32_t left = tx * 32 + (tx > 0 ? 4 : 0);
            const int32_t right = tx * 32 + (tx + 1 < columns ? 28 : 32);
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x) {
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
    run.Form.Conv().ToolPath = *tool_;
    auto failure = run.Run(Settings(scratch, {"ChipSet"}, TFilter::Super2xSaI, false, correct));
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
    // The right-most column is transparent exactly where the strip's last source column has
    // the key colour; elsewhere it is opaque and the same as its neighbour.
    for (int32_t y = 0; y < 1536; ++y) {
        const bool key = source.At(287 + 96 * (y / 512), (y % 512) / 2) == Magenta;
        ASSERT_EQ(tileset->Alpha(191, y), key ? 0 : 255) << "row " << y;
        if (!key) {
            ASSERT_EQ(tileset->Colour(191, y), tileset->Colour(190, y)) << "row " << y;
        }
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

std::vector<uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tiles of other colours than UniformTiles' where `replace(x, y)` holds.
template <typename F> TImg RecolouredTiles(F replace) {
    TImg s = UniformTiles();
    for (int32_t y = 0; y < s.H; ++y)
        for (int32_t x = 0; x < s.W; ++x)
            if (replace(x, y)) s.At(x, y) = TableColour((x / 16 * 13 + y / 16 * 5 + 100) % 250);
    return s;
}

TEST_P(RealTool, ChipSetOutputsDependOnTheirOwnPixelsOnly) {
    // An autotile depends on its own block only, and the tileset on the strips only: neither
    // changes when the chip set comes after another one, nor when the blocks around change.
    // The second run converts another sheet first (files go in the order of their names), then
    // the chip set with the odd-numbered blocks recoloured.
    const TImg other = RecolouredTiles([](int32_t, int32_t) { return true; });
    const TImg oddBlocksRecoloured =
        RecolouredTiles([](int32_t x, int32_t) { return x < 192 && x / 48 % 2 == 0; });
    const bool correct = GetParam();
    std::map<std::string, std::vector<uint8_t>> alone;
    for (bool second : {false, true}) {
        TScratch scratch;
        WritePicture(scratch.Source("ChipSet", "tiles.bmp"),
                     second ? oddBlocksRecoloured : UniformTiles());
        if (second) WritePicture(scratch.Source("ChipSet", "a-other.bmp"), other);
        THarness run(scratch);
        run.Form.Conv().ToolPath = *tool_;
        auto failure = run.Run(Settings(scratch, {"ChipSet"}, TFilter::Super2xSaI, false, correct));
        ASSERT_FALSE(failure) << failure->Message();
        const fs::path folder = scratch.Target / "ChipSet" / "tiles";
        std::vector<std::string> names = {"tiles.png"};
        for (int n = 2; n <= 16; n += 2)
            names.push_back("AutoTile n\xC2\xB0" + std::to_string(n) + ".png");
        for (const std::string& name : names) {
            std::vector<uint8_t> bytes = FileBytes(folder / conversion::PathFromUtf8(name));
            ASSERT_FALSE(bytes.empty()) << name;
            if (!second) {
                alone[name] = bytes;
            } else {
                EXPECT_TRUE(bytes == alone[name]) << name << " differs";
            }
        }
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
    run.Form.Conv().ToolPath = *tool_;
    auto failure = run.Run(
        Settings(scratch, {"CharSet", "Monster", "Backdrop"}, TFilter::Super2xSaI, false, correct));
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
