// Whole conversions of one picture per group, compared with results worked out here: decoded
// pixels, alpha, colour type and palette indices of every file written, not file bytes. Each
// group is converted into category folders, and some into an RPG Maker XP project, where the
// files take RPG Maker XP's folders and names and the key colour becomes real transparency.
//
// The filter None runs in the program. The Super2xSaI path runs with the fake tool, whose
// result is the picture doubled by pixel repetition and moved up two rows (where the real
// tool puts its smoothed result), so every crop, shift, repaint and correction after the tool
// can be checked to the pixel. The real tool has its own tests (real_tool_test.cpp).

#include "test_support.h"

#include "converter/core/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace convtest;
using conversion::TFilter;

// SmallChipSet (300 x 140), NarrowChipSet (150 x 100) and WideChipSet (400 x 200) are the chip
// set's top-left corner: blocks and strips that the sheet's edges cut short, the key tile inside
// the first and the third and outside the second. ShortCharSet (288 x 225) and ShorterCharSet
// (288 x 200) are the character set's top: its second row of characters cut short, below and
// above their fourth band of frames.
enum class TGroup {
    Backdrop,
    Monster,
    CharSet,
    ChipSet,
    SmallChipSet,
    NarrowChipSet,
    WideChipSet,
    ShortCharSet,
    ShorterCharSet
};
enum class TKind { Palette, Rgb, Rgba };

struct TGoldenCase {
    const char* Name;
    TGroup Group;
    TFilter Filter;
    bool Bits24;
    bool Correct;
    // Into an RPG Maker XP project instead of category folders.
    bool Xp = false;
};

// --- source pictures ------------------------------------------------------------------------

TImg BackdropSource() {
    TImg s(7, 5);
    for (int32_t y = 0; y < s.H; ++y)
        for (int32_t x = 0; x < s.W; ++x)
            s.At(x, y) = TableColour((x * 3 + y * 5) % 11);
    return s;
}

TImg MonsterSource() {
    TImg s(6, 5);
    for (int32_t y = 0; y < s.H; ++y)
        for (int32_t x = 0; x < s.W; ++x)
            s.At(x, y) = TableColour((x + 2 * y) % 9 + 20);
    for (auto [x, y] : {std::pair{0, 0}, {0, 1}, {3, 2}, {5, 4}, {1, 3}})
        s.At(x, y) = Magenta;
    return s;
}

// Eight characters of 3 x 4 frames of 24 x 32; each frame has a magenta first row and column
// and four quarters of colours unique within its character.
TImg CharSetSource() {
    TImg s(288, 256);
    for (int32_t y = 0; y < s.H; ++y)
        for (int32_t x = 0; x < s.W; ++x) {
            int32_t ch = x / 72 + 4 * (y / 128), fc = (x % 72) / 24, fr = (y % 128) / 32;
            int32_t fx = x % 24, fy = y % 32;
            s.At(x, y) = (fx == 0 || fy == 0) ? Magenta
                                              : Rgb(40 + fc * 50 + (fx >= 12) * 20,
                                                    40 + fr * 40 + (fy >= 16) * 15, 10 + ch * 30);
        }
    return s;
}

// 30 x 16 tiles of one colour each, the key tile (18, 8) and three others magenta, and a marker
// pixel at (3, 1) of every tile that shows a flip or shift.
TImg ChipSetSource() {
    TImg s(480, 256);
    const std::set<std::pair<int, int>> keyTiles = {{18, 8}, {0, 0}, {25, 3}, {2, 13}};
    for (int32_t y = 0; y < s.H; ++y)
        for (int32_t x = 0; x < s.W; ++x) {
            int32_t tx = x / 16, ty = y / 16;
            uint32_t c = keyTiles.count({tx, ty}) ? Magenta : TableColour((tx * 7 + ty * 11) % 250);
            if (x % 16 == 3 && y % 16 == 1 && c != Magenta) c = Rgb(5, 5, 250);
            s.At(x, y) = c;
        }
    return s;
}

TImg ChipSetSource(TGroup group) {
    switch (group) {
    case TGroup::SmallChipSet:
        return Crop(ChipSetSource(), 0, 0, 300, 140);
    case TGroup::NarrowChipSet:
        return Crop(ChipSetSource(), 0, 0, 150, 100);
    case TGroup::WideChipSet:
        return Crop(ChipSetSource(), 0, 0, 400, 200);
    default:
        return ChipSetSource();
    }
}

// The sources of the cases into an RPG Maker XP project also hold sprite pixels of the grey
// 128, 128, 128 that the doubling gives the key colour's pixels: they must stay opaque.
TImg WithSpriteGrey(TImg s, std::initializer_list<std::pair<int32_t, int32_t>> pixels) {
    for (auto [x, y] : pixels)
        s.At(x, y) = Grey128;
    return s;
}

TImg SourceOf(const TGoldenCase& c) {
    switch (c.Group) {
    case TGroup::Backdrop:
        return BackdropSource();
    case TGroup::Monster:
        return c.Xp ? WithSpriteGrey(MonsterSource(), {{2, 2}, {4, 0}}) : MonsterSource();
    case TGroup::CharSet:
        return c.Xp ? WithSpriteGrey(CharSetSource(), {{30, 40}, {100, 200}}) : CharSetSource();
    case TGroup::ShortCharSet:
        return Crop(CharSetSource(), 0, 0, 288, 225);
    case TGroup::ShorterCharSet:
        return Crop(CharSetSource(), 0, 0, 288, 200);
    default:
        return c.Xp ? WithSpriteGrey(ChipSetSource(c.Group), {{10, 20}, {200, 20}, {300, 150}})
                    : ChipSetSource(c.Group);
    }
}

// The key colour's pixels made transparent and grey, as the magnification step leaves them
// before doubling with the filter None.
TImg KeyToGrey(TImg s, uint32_t key) {
    for (size_t i = 0; i < s.C.size(); ++i)
        if (s.C[i] == key) {
            s.C[i] = Grey128;
            s.A[i] = 0;
        }
    return s;
}

TImg Opaque(TImg s) {
    std::fill(s.A.begin(), s.A.end(), 255);
    return s;
}

// Alpha 0 exactly on the pixels of colour `key`, 255 on every other: real transparency.
TImg KeyAlpha(TImg s, uint32_t key) {
    for (size_t i = 0; i < s.C.size(); ++i)
        s.A[i] = s.C[i] == key ? 0 : 255;
    return s;
}

// --- expected results -----------------------------------------------------------------------

using TExpected = std::map<std::string, TImg>;

TImg Relayout(const TImg& sheet, int32_t cellX, int32_t cellY) {
    static const int32_t SourceColumn[4] = {1, 0, 1, 2};
    static const int32_t SourceRow[4] = {2, 3, 1, 0};
    TImg c(192, 256);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 192; ++x)
            c.At(x, y) = sheet.At(cellX + SourceColumn[x / 48] * 48 + x % 48,
                                  cellY + SourceRow[y / 64] * 64 + y % 64);
    return c;
}

// The rectangle (x1, y1)-(x2, y2) of a picture as a selection takes it: both corners clamped
// to the picture.
TImg Selected(const TImg& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    x1 = std::min(x1, s.W - 1);
    x2 = std::min(x2, s.W - 1);
    y1 = std::min(y1, s.H - 1);
    y2 = std::min(y2, s.H - 1);
    return Crop(s, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}

// `piece` pasted into `canvas` at (x, y) (colour only; it must fit).
void Paste(TImg& canvas, const TImg& piece, int32_t x, int32_t y) {
    for (int32_t py = 0; py < piece.H; ++py)
        for (int32_t px = 0; px < piece.W; ++px)
            canvas.At(x + px, y + py) = piece.At(px, py);
}

// Relayout of the cell at (cellX, cellY) of a sheet that may cut it short, step by step as the
// converter takes it: the cell and each band of frames as selections take them (a band below a
// short cell is its last row), pasted into a canvas of `background`.
TImg RelayoutCut(const TImg& sheet, int32_t cellX, int32_t cellY, uint32_t background) {
    const TImg cell = Selected(sheet, cellX, cellY, cellX + 143, cellY + 255);
    TImg c(192, 256, background);
    for (auto [from, to] : {std::pair{0, 192}, {64, 128}, {128, 0}, {192, 64}})
        Paste(c, Selected(cell, 0, from, 143, from + 63), 0, to);
    Paste(c, Selected(c, 0, 0, 143, 255), 48, 0);
    Paste(c, Selected(c, 96, 0, 143, 255), 0, 0);
    return c;
}

// Every pixel of `canvas` outside the rectangle (ax, ay, aw, ah) takes the colour of the
// nearest pixel inside it: the margins handed to the tool.
void RepeatEdges(TImg& canvas, int32_t ax, int32_t ay, int32_t aw, int32_t ah) {
    TImg before = canvas;
    for (int32_t y = 0; y < canvas.H; ++y)
        for (int32_t x = 0; x < canvas.W; ++x)
            canvas.At(x, y) =
                before.At(std::clamp(x, ax, ax + aw - 1), std::clamp(y, ay, ay + ah - 1));
}

std::string Piece(const std::string& folder, const char* prefix, int n) {
    return folder + "/" + prefix + " n\xC2\xB0" + std::to_string(n) + ".png";
}

// The files of the sources "view", "slime", "hero" and "tiles" in the case's layout.
std::string PictureName(const TGoldenCase& c) {
    if (c.Group == TGroup::Backdrop)
        return c.Xp ? "Graphics/Battlebacks/view.png" : "Backdrop/view.png";
    return c.Xp ? "Graphics/Battlers/slime.png" : "Monster/slime.png";
}
std::string CharacterName(const TGoldenCase& c, int n) {
    return c.Xp ? "Graphics/Characters/hero_" + std::to_string(n) + ".png"
                : Piece("CharSet/hero", "Character", n);
}
std::string AutoTileName(const TGoldenCase& c, int n) {
    return c.Xp ? "Graphics/Autotiles/tiles_" + std::to_string(n) + ".png"
                : Piece("ChipSet/tiles", "AutoTile", n);
}
std::string TilesetName(const TGoldenCase& c) {
    return c.Xp ? "Graphics/Tilesets/tiles.png" : "ChipSet/tiles/tiles.png";
}

TExpected Expected(const TGoldenCase& c) {
    TExpected out;
    const bool tool = c.Filter == TFilter::Super2xSaI;
    switch (c.Group) {
    case TGroup::Backdrop:
        out[PictureName(c)] = tool ? FakeTool(BackdropSource()) : Doubled(BackdropSource());
        break;
    case TGroup::Monster: {
        TImg s = SourceOf(c);
        if (!tool) {
            // Into an RPG Maker XP project the doubling keeps the key colour, which the output
            // then makes transparent.
            out[PictureName(c)] =
                c.Xp ? KeyAlpha(Doubled(s), s.At(0, 0)) : Doubled(KeyToGrey(s, s.At(0, 0)));
            break;
        }
        TImg r = FakeTool(s);
        uint32_t key = r.At(0, 1);
        for (int32_t y : {0, 1, r.H - 3, r.H - 2, r.H - 1})
            for (int32_t x = 0; x < r.W; ++x)
                r.At(x, y) = key;
        if (c.Correct) Widen(r, key);
        out[PictureName(c)] = c.Xp ? KeyAlpha(r, key) : r;
        break;
    }
    case TGroup::CharSet:
    case TGroup::ShortCharSet:
    case TGroup::ShorterCharSet: {
        TImg s = SourceOf(c);
        TImg sheet;
        uint32_t key = s.At(0, 0);
        if (!tool) {
            sheet = c.Xp ? Doubled(s) : Opaque(Doubled(KeyToGrey(s, key)));
        } else {
            TImg r = FakeTool(s);
            key = r.At(0, 1);
            sheet = r;
            for (int32_t y = 0; y < sheet.H; ++y)
                for (int32_t x = 0; x < sheet.W; ++x)
                    sheet.At(x, y) = y <= 3 ? key : r.At(x, y - 2);
            sheet.At(574, 511) = key;
            sheet.At(575, 511) = key;
        }
        for (int n = 0; n < 8; ++n) {
            // Where a short cell leaves the canvas: the second workspace's colour, or into an
            // RPG Maker XP project the key colour.
            TImg ch = c.Group == TGroup::CharSet ? Relayout(sheet, (n % 4) * 144, (n / 4) * 256)
                                                 : RelayoutCut(sheet, (n % 4) * 144, (n / 4) * 256,
                                                               c.Xp ? key : Rgb(0x54, 0x8A, 0x96));
            // The correction takes each character's key colour from its top-left pixel.
            const uint32_t characterKey = tool && c.Correct ? ch.At(0, 0) : key;
            if (tool && c.Correct) Widen(ch, characterKey);
            out[CharacterName(c, n + 1)] = c.Xp ? KeyAlpha(ch, characterKey) : ch;
        }
        break;
    }
    case TGroup::ChipSet:
    case TGroup::SmallChipSet:
    case TGroup::NarrowChipSet:
    case TGroup::WideChipSet: {
        TImg s = SourceOf(c);
        // The magnification step's key colour probe; a narrow sheet has none (a read outside the
        // picture gives no colour).
        const uint32_t sourceKey = s.W > 296 && s.H > 133 ? s.At(296, 133) : 0xFFFFFFFF;
        TImg t;
        if (!tool) {
            TImg d = c.Xp ? Doubled(s) : Doubled(KeyToGrey(s, sourceKey));
            for (int n = 0; n < 16; ++n) {
                const int32_t x = (n % 4) * 96, y = (n / 4) * 128;
                TImg a = Selected(d, x, y, x + 95, y + 127);
                out[AutoTileName(c, n + 1)] = c.Xp ? KeyAlpha(a, sourceKey) : a;
            }
            // The doubled strips stacked on a canvas of the key tile's colour (black when the
            // probe (590, 268) lies outside the doubled sheet).
            t = TImg(192, 1536, d.W > 590 && d.H > 268 ? d.At(590, 268) : 0);
            for (int i = 0; i < 3; ++i)
                Paste(t, Selected(d, 384 + 192 * i, 0, 575 + 192 * i, 511), 0, 512 * i);
        } else {
            // Each block goes to the tool at (0, 2) of a 48 x 68 canvas, the rest of which
            // repeats the block's nearest pixel; the autotile is cut from the result at (0, 2).
            for (int n = 0; n < 16; ++n) {
                const int32_t x = (n % 4) * 48, y = (n / 4) * 64;
                TImg block = Selected(s, x, y, x + 47, y + 63);
                TImg canvas(48, 68);
                Paste(canvas, block, 0, 2);
                RepeatEdges(canvas, 0, 2, block.W, block.H);
                TImg a = Crop(FakeTool(canvas), 0, 2, 96, 128);
                // Into an RPG Maker XP project an autotile is corrected like the tileset, and
                // the chip set's key colour becomes transparent.
                if (c.Xp && c.Correct) Widen(a, sourceKey);
                out[AutoTileName(c, n + 1)] = c.Xp ? KeyAlpha(a, sourceKey) : a;
            }
            // The strips go at rows 2, 258 and 514 of a 97 x 776 canvas in the key tile's
            // colour (black when the probe (294, 135) lies outside the sheet: a read outside
            // gives no colour, which the workspace paints black). The margins repeat the
            // nearest pixel of rows 2-769, columns 0-95.
            const uint32_t background = s.W > 294 && s.H > 135 ? s.At(294, 135) : 0;
            TImg canvas(97, 776, background);
            for (int i = 0; i < 3; ++i)
                Paste(canvas, Selected(s, 192 + 96 * i, 0, 287 + 96 * i, 255), 0, 2 + 256 * i);
            RepeatEdges(canvas, 0, 2, 96, 768);
            // The tool's result less its first two rows, as the final crop takes it.
            TImg r = FakeTool(canvas);
            t = Crop(r, 0, 2, r.W, r.H - 2);
            if (c.Correct) Widen(t, t.At(18, 780));
        }
        uint32_t key = t.At(18, tool ? 780 : 782);
        for (size_t i = 0; i < t.C.size(); ++i)
            t.A[i] = t.C[i] == key ? 0 : 255;
        out[TilesetName(c)] = Crop(t, 0, 0, 192, 1536);
        break;
    }
    }
    return out;
}

TKind ExpectedKind(const TGoldenCase& c, const std::string& file, const TImg& img) {
    // The Super2xSaI autotiles are written with the parameters of the tool's result file.
    bool palette = c.Filter == TFilter::None && !c.Bits24;
    if (palette) return TKind::Palette;
    if (!c.Xp && c.Filter == TFilter::Super2xSaI && file.find("AutoTile") != std::string::npos)
        return TKind::Rgb;
    return img.AnyTransparent() ? TKind::Rgba : TKind::Rgb;
}

// Compares a written file with its expected picture; stops at the first wrong pixel.
void CheckFile(const fs::path& path, const TImg& want, TKind kind) {
    auto png = ReadPng(path);
    ASSERT_TRUE(png) << "not a PNG file";
    ASSERT_EQ(png->W, want.W);
    ASSERT_EQ(png->H, want.H);
    const bool transparent = want.AnyTransparent();
    switch (kind) {
    case TKind::Palette:
        ASSERT_EQ(png->ColourType, 3);
        ASSERT_EQ(png->BitDepth, 8);
        if (transparent) {
            // One transparent entry, 0, for every pixel that is not opaque.
            ASSERT_EQ(png->Trns, std::vector<uint8_t>{0});
        } else {
            ASSERT_TRUE(png->Trns.empty());
        }
        break;
    case TKind::Rgb:
        ASSERT_EQ(png->ColourType, 2);
        break;
    case TKind::Rgba:
        ASSERT_EQ(png->ColourType, 6);
        break;
    }
    std::map<uint32_t, int> indexOfColour;
    std::map<int, uint32_t> colourOfIndex;
    for (int32_t y = 0; y < want.H; ++y)
        for (int32_t x = 0; x < want.W; ++x) {
            const bool opaque = want.Alpha(x, y) == 255;
            ASSERT_EQ(png->Alpha(x, y), opaque ? 255 : 0) << "alpha at " << x << "," << y;
            if (kind == TKind::Palette) {
                int index = png->Index(x, y);
                if (!opaque) {
                    ASSERT_EQ(index, 0) << x << "," << y;
                    continue;
                }
                if (transparent) {
                    ASSERT_NE(index, 0) << x << "," << y;
                }
                // One index per colour and one colour per index.
                auto [i, newColour] = indexOfColour.emplace(want.At(x, y), index);
                ASSERT_EQ(i->second, index) << "index at " << x << "," << y;
                auto [j, newIndex] = colourOfIndex.emplace(index, want.At(x, y));
                ASSERT_EQ(j->second, want.At(x, y)) << "index at " << x << "," << y;
            }
            ASSERT_EQ(png->Colour(x, y), want.At(x, y))
                << "colour at " << x << "," << y << std::hex << ": " << png->Colour(x, y)
                << " instead of " << want.At(x, y);
        }
}

void PrintTo(const TGoldenCase& c, std::ostream* os) {
    *os << c.Name;
}

class Golden : public testing::TestWithParam<TGoldenCase> {};

TEST_P(Golden, EveryOutputIsAsWorkedOut) {
    const TGoldenCase& c = GetParam();
    TScratch scratch;
    std::string category, file;
    switch (c.Group) {
    case TGroup::Backdrop:
        category = "Backdrop", file = "view.bmp";
        break;
    case TGroup::Monster:
        category = "Monster", file = "slime.png";
        break;
    case TGroup::CharSet:
        category = "CharSet", file = "hero.bmp";
        break;
    case TGroup::ChipSet:
    case TGroup::SmallChipSet:
    case TGroup::NarrowChipSet:
    case TGroup::WideChipSet:
        category = "ChipSet", file = "tiles.png";
        break;
    case TGroup::ShortCharSet:
    case TGroup::ShorterCharSet:
        category = "CharSet", file = "hero.png";
        break;
    }
    WritePicture(scratch.Source(category, file), SourceOf(c));
    THarness run(scratch);
    run.Form.Conv().ToolPath = FakeTool();
    auto failure = run.Run(c.Xp ? XpSettings(scratch, {category}, c.Filter, c.Bits24, c.Correct)
                                : Settings(scratch, {category}, c.Filter, c.Bits24, c.Correct));
    ASSERT_FALSE(failure) << failure->Message();

    TExpected expected = Expected(c);
    std::vector<std::string> names;
    for (const auto& [name, img] : expected)
        names.push_back(name);
    if (c.Xp) names.insert(names.begin(), "Game.rxproj");
    ASSERT_EQ(FilesUnder(scratch.Target), names);
    for (const auto& [name, img] : expected) {
        SCOPED_TRACE(name);
        CheckFile(scratch.Target / conversion::PathFromUtf8(name), img, ExpectedKind(c, name, img));
    }
}

const TGoldenCase GoldenCases[] = {
    {"BackdropNonePalette", TGroup::Backdrop, TFilter::None, false, true},
    {"BackdropNone24Bits", TGroup::Backdrop, TFilter::None, true, true},
    {"BackdropTool", TGroup::Backdrop, TFilter::Super2xSaI, false, true},
    {"MonsterNonePalette", TGroup::Monster, TFilter::None, false, true},
    {"MonsterNone24Bits", TGroup::Monster, TFilter::None, true, true},
    {"MonsterToolCorrected", TGroup::Monster, TFilter::Super2xSaI, false, true},
    {"MonsterToolUncorrected", TGroup::Monster, TFilter::Super2xSaI, false, false},
    {"CharSetNonePalette", TGroup::CharSet, TFilter::None, false, true},
    {"CharSetNone24Bits", TGroup::CharSet, TFilter::None, true, true},
    {"CharSetToolCorrected", TGroup::CharSet, TFilter::Super2xSaI, false, true},
    {"CharSetToolUncorrected", TGroup::CharSet, TFilter::Super2xSaI, true, false},
    {"ChipSetNonePalette", TGroup::ChipSet, TFilter::None, false, true},
    {"ChipSetNone24Bits", TGroup::ChipSet, TFilter::None, true, true},
    {"ChipSetToolCorrected", TGroup::ChipSet, TFilter::Super2xSaI, false, true},
    {"ChipSetToolUncorrected", TGroup::ChipSet, TFilter::Super2xSaI, false, false},
    {"SmallChipSetTool", TGroup::SmallChipSet, TFilter::Super2xSaI, false, true},
    {"NarrowChipSetTool", TGroup::NarrowChipSet, TFilter::Super2xSaI, false, false},
    // Sheets that cut blocks, strips or characters short; some leave rectangles of the steps
    // wholly outside the sheet, which selections clamp to its last row or column.
    {"SmallChipSetNonePalette", TGroup::SmallChipSet, TFilter::None, false, true},
    {"WideChipSetNonePalette", TGroup::WideChipSet, TFilter::None, false, true},
    {"WideChipSetNone24Bits", TGroup::WideChipSet, TFilter::None, true, true},
    {"ShortCharSetNonePalette", TGroup::ShortCharSet, TFilter::None, false, true},
    {"ShorterCharSetNonePalette", TGroup::ShorterCharSet, TFilter::None, false, true},
    {"XpWideChipSetNonePalette", TGroup::WideChipSet, TFilter::None, false, true, true},
    {"XpShortCharSetNonePalette", TGroup::ShortCharSet, TFilter::None, false, true, true},
    // Into an RPG Maker XP project.
    {"XpBackdropNonePalette", TGroup::Backdrop, TFilter::None, false, true, true},
    {"XpMonsterNonePalette", TGroup::Monster, TFilter::None, false, true, true},
    {"XpMonsterNone24Bits", TGroup::Monster, TFilter::None, true, true, true},
    {"XpMonsterToolCorrected", TGroup::Monster, TFilter::Super2xSaI, false, true, true},
    {"XpCharSetNonePalette", TGroup::CharSet, TFilter::None, false, true, true},
    {"XpCharSetNone24Bits", TGroup::CharSet, TFilter::None, true, true, true},
    {"XpCharSetToolCorrected", TGroup::CharSet, TFilter::Super2xSaI, false, true, true},
    {"XpCharSetToolUncorrected", TGroup::CharSet, TFilter::Super2xSaI, false, false, true},
    {"XpChipSetNonePalette", TGroup::ChipSet, TFilter::None, false, true, true},
    {"XpChipSetNone24Bits", TGroup::ChipSet, TFilter::None, true, true, true},
    {"XpChipSetToolCorrected", TGroup::ChipSet, TFilter::Super2xSaI, false, true, true},
    {"XpChipSetToolUncorrected", TGroup::ChipSet, TFilter::Super2xSaI, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Groups, Golden, testing::ValuesIn(GoldenCases),
                         [](const auto& param) { return std::string(param.param.Name); });

} // namespace
