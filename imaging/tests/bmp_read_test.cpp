// The BMP reader on files built byte by byte: header fields, palettes, masks, run-length codes,
// short data, and a table of headers that must be refused.

#include "bmp_test_support.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace imaging {
namespace {

using namespace imaging::testing;

// Components are in blue, green, red order: the 16-bit cases below turn a red field of 1 into a
// third component of 8.
const ColourTriple Black{0, 0, 0};
const ColourTriple Red{0, 0, 255};
const ColourTriple Green{0, 255, 0};
const ColourTriple Blue{255, 0, 0};

// Loads `bytes` into a fresh 5 x 4 workspace filled with one colour, so that a refused file shows
// as those pixels staying in place; each test then reads the image and the parameters from here.
struct TLoaded {
    // This fill colour must match the `untouched` picture built in CraftedBadHeaders, which
    // compares against it.
    TWorkspace Ws{5, 4, RGBColour(9, 8, 7)};
    TWorkspaceIO Io{&Ws};
    // Io is declared after Ws, so the language constructs it second and the pointer it takes
    // refers to a workspace that already exists.
    explicit TLoaded(const std::vector<uint8_t>& bytes) { Io.LoadBmpData(bytes, "x.bmp"); }
    const TPixelImage& Image() const { return Ws.Image(); }
};

TEST(BmpRead, EightBitFileGivesPaletteColoursAndRecordsTheHeader) {
    TCraftedBmp bmp; // 4 x 3, rows bottom-up: {0,1,2,3}, {3,2,1,0}, {1,1,2,2}
    // 2835 pixels per metre is 2835 / 100 * 2.54 = 72.009 dots per inch, which rounds to 72.
    bmp.PixelsPerMetreX = 2835;
    TLoaded f(bmp.Bytes());
    ASSERT_FALSE(f.Io.IoAborted);
    const TPixelImage& img = f.Image();
    ASSERT_EQ(img.Kind(), TPixelKind::pk24RGB);
    ASSERT_EQ(img.Width(), 4);
    ASSERT_EQ(img.Height(), 3);
    EXPECT_FALSE(img.HasAlpha());
    // Image rows run top first, so the file's first row {0,1,2,3} lands at y 2, giving Black at x
    // 0 and Blue at x 3; the top row {1,1,2,2} gives Red at x 1 and Green at x 3.
    EXPECT_EQ(img.Pixel(0, 2), Black);
    EXPECT_EQ(img.Pixel(3, 2), Blue);
    EXPECT_EQ(img.Pixel(0, 1), Blue);
    EXPECT_EQ(img.Pixel(1, 0), Red);
    EXPECT_EQ(img.Pixel(3, 0), Green);
    EXPECT_EQ(f.Io.Params.SampleBits, 8);
    EXPECT_EQ(f.Io.Params.SampleCount, 1);
    EXPECT_EQ(f.Io.Params.BmpHeaderKind, bmpInfo40);
    EXPECT_EQ(f.Io.Params.BmpPacking, bmpUncompressed);
    EXPECT_EQ(f.Io.Params.ColorTableCount, 4);
    EXPECT_EQ(f.Io.Params.ColorTable, bmp.Palette);
    EXPECT_EQ(f.Io.Params.ResolutionX, 72);
    // The vertical field is not set here, and DotsPerInch turns any value from 0 to 19 into
    // DefaultResolution.
    EXPECT_EQ(f.Io.Params.ResolutionY, DefaultResolution);
    EXPECT_EQ(f.Io.Params.FormatCode, FormatBmp);
    // SourcePath records the name passed to LoadBmpData.
    EXPECT_EQ(f.Io.Params.SourcePath, "x.bmp");
}

TEST(BmpRead, LoadRemovesTheAlphaPlaneAndDropsTheSelectionOnResize) {
    TWorkspace ws(5, 4);
    ws.Image().CreateAlpha();
    // The selection lies on the 5 x 4 picture and must go when the 4 x 3 file replaces it.
    ws.Select(0, 0, 2, 2);
    TWorkspaceIO io(&ws);
    io.LoadBmpData(TCraftedBmp().Bytes());
    EXPECT_FALSE(ws.Image().HasAlpha());
    EXPECT_FALSE(ws.SelectionActive());

    // Even a file that is no BMP at all costs the plane, not the pixels.
    ws.Image().CreateAlpha();
    TPixelImage before = ws.Image();
    // These bytes do not start with the BMP signature "BM", so the load aborts, yet the alpha
    // plane is still removed.
    io.LoadBmpData(std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0});
    EXPECT_TRUE(io.IoAborted);
    EXPECT_FALSE(ws.Image().HasAlpha());
    // Removing the plane from the copy lets SamePixels compare only the colour pixels, which must
    // not change.
    before.RemoveAlpha();
    EXPECT_TRUE(SamePixels(ws.Image(), before));
    // Even the aborted load records the BMP format code.
    EXPECT_EQ(io.Params.FormatCode, FormatBmp);
}

TEST(BmpRead, ShortPaletteIsFollowedByTheDataOffset) {
    // Colours used 2 of an 8-bit file: two entries, then a gap, then the pixels at the offset.
    TCraftedBmp bmp;
    bmp.Palette = {Red, Green};
    // The pixels now start six bytes past the end of the two-entry palette, and the six 0xEE bytes
    // fill that gap so the offset lands on the real pixel rows.
    bmp.DataOffset = static_cast<uint32_t>(bmp.PixelStart() + 6);
    bmp.Pixels.insert(bmp.Pixels.begin(), 6, 0xEE);
    TLoaded f(bmp.Bytes());
    ASSERT_FALSE(f.Io.IoAborted);
    EXPECT_EQ(f.Io.Params.ColorTableCount, 2);
    EXPECT_EQ(f.Image().Pixel(0, 2), Red);   // index 0
    EXPECT_EQ(f.Image().Pixel(1, 2), Green); // index 1
    // Indices 2 and 3 have no palette entry and come out Black.
    EXPECT_EQ(f.Image().Pixel(2, 2), Black); // index 2: beyond the palette
    EXPECT_EQ(f.Image().Pixel(3, 2), Black);
}

TEST(BmpRead, PaletteStopsAtADataOffsetInsideIt) {
    // Colours used 0 means 256 entries, but the pixels start after the fourth.
    TCraftedBmp bmp;
    // ColoursUsed 0 asks for a full 256-entry table, which would run into the pixels; the reader
    // takes entries only up to the data offset.
    bmp.ColoursUsed = 0;
    TLoaded f(bmp.Bytes());
    ASSERT_FALSE(f.Io.IoAborted);
    EXPECT_EQ(f.Io.Params.ColorTableCount, 4);
    EXPECT_EQ(f.Image().Pixel(3, 2), Blue);
}

TEST(BmpRead, DataOffsetZeroMeansPixelsFollowThePalette) {
    TCraftedBmp bmp;
    // With offset 0 the pixels are taken to start right after the palette, so the picture is the
    // same as with the real offset.
    bmp.DataOffset = 0;
    TLoaded f(bmp.Bytes());
    ASSERT_FALSE(f.Io.IoAborted);
    EXPECT_EQ(f.Image().Pixel(3, 2), Blue);
}

TEST(BmpRead, ShortFileFillsTheMissingRowsWithBlack) {
    TCraftedBmp bmp;
    bmp.Palette = {Red, Green, Blue, {1, 2, 3}};
    // An 8-bit row of 4 pixels is exactly 4 bytes, so these 6 bytes hold the bottom row in full
    // and two pixels of the middle one.
    bmp.Pixels = {1, 1, 1, 1, 2, 2}; // one full row and half of the next
    TLoaded f(bmp.Bytes());
    ASSERT_FALSE(f.Io.IoAborted);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(f.Image().Pixel(x, 2), Green); // the bottom row, complete
        // A partial row is dropped as a whole, and every row not read is Black, not the
        // workspace's old colour.
        EXPECT_EQ(f.Image().Pixel(x, 1), Black); // cut in the middle: not read
        EXPECT_EQ(f.Image().Pixel(x, 0), Black);
    }
}

TEST(BmpRead, CoreHeaderReadsThreeByteEntriesAndUsesDefaultResolution) {
    TCraftedBmp bmp;
    // A 12-byte header is the OS/2 core form: three-byte palette entries and no resolution fields.
    bmp.HeaderSize = 12;
    bmp.BitCount = 4;
    bmp.Palette.resize(16);
    bmp.Palette[15] = Blue;
    bmp.Width = 3;
    bmp.Height = 1;
    // Four-bit pixels are read high nibble first: 0xF1 gives indices 15 and 1, 0x20 gives 2, and
    // the two zero bytes pad the row to 4 bytes.
    bmp.Pixels = {0xF1, 0x20, 0, 0};
    TLoaded f(bmp.Bytes());
    ASSERT_FALSE(f.Io.IoAborted);
    EXPECT_EQ(f.Io.Params.BmpHeaderKind, bmpCoreOS2);
    EXPECT_EQ(f.Io.Params.SampleBits, 4);
    EXPECT_EQ(f.Io.Params.ColorTableCount, 16);
    // The core header carries no resolution, so ResolutionX falls back to DefaultResolution.
    EXPECT_EQ(f.Io.Params.ResolutionX, DefaultResolution);
    EXPECT_EQ(f.Image().Pixel(0, 0), Blue);
    EXPECT_EQ(f.Image().Pixel(1, 0), Red);
    EXPECT_EQ(f.Image().Pixel(2, 0), Green);
}

TEST(BmpRead, OneBitFileIsTwoLevelAndWhiteBlackPaletteInvertsIt) {
    struct TCase {
        std::vector<ColourTriple> Palette;
        bool Inverted;
    };
    // Only a palette of exactly two entries, white then black, flips the bits; with any other
    // palette the bit equals the palette index, and the palette's colours are never applied to a
    // two-level image.
    const TCase cases[] = {
        {{Black, {255, 255, 255}}, false},
        {{{255, 255, 255}, Black}, true},
        {{Red, Blue}, false},                            // colours are not applied
        {{{255, 255, 255}, Black, Black, Black}, false}, // not exactly two entries
    };
    for (const TCase& c : cases) {
        TCraftedBmp bmp;
        bmp.BitCount = 1;
        bmp.Width = 10;
        bmp.Height = 2;
        bmp.Palette = c.Palette;
        // Width 10 needs two bytes a row, padded to four. The file's first row is the bottom one:
        // 0xA5 and the top two bits of 0x7F give 1,0,1,0,0,1,0,1,0,1, while the top row's 0x00 and
        // 0xC0 set only its last two pixels.
        bmp.Pixels = {0xA5, 0x7F, 0xFF, 0xFF, 0x00, 0xC0, 0, 0};
        TLoaded f(bmp.Bytes());
        ASSERT_FALSE(f.Io.IoAborted);
        const TPixelImage& img = f.Image();
        ASSERT_EQ(img.Kind(), TPixelKind::pk1g);
        EXPECT_EQ(f.Io.Params.SampleBits, 1);
        EXPECT_EQ(f.Io.Params.SampleCount, 1);
        const bool bottom[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
        const bool top[10] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
        for (int32_t x = 0; x < 10; ++x) {
            // Comparing with != against Inverted flips the expected bit for the white-black
            // palette.
            EXPECT_EQ(img.Bit(x, 1), bottom[x] != c.Inverted) << x;
            EXPECT_EQ(img.Bit(x, 0), top[x] != c.Inverted) << x;
        }
        // Bits past the last pixel stay clear, inverted or not.
        EXPECT_EQ(img.Row(0)[1] & 0x3F, 0);
    }
}

TEST(BmpRead, SixteenBitMasksPutTheTopBitOfEachComponentOnBitSeven) {
    struct TCase {
        uint32_t Compression;
        std::vector<uint32_t> Masks;
        uint16_t Pixel;
        ColourTriple Want;
    };
    // Each field is shifted so that its top bit lands on bit seven, with the lower bits zero. In
    // the 5-5-5 default, red 1, green 2 and blue 3 give 8, 16 and 24. In the last case the 2-, 3-
    // and 1-bit fields of 0x2D hold 1, 3 and 1 and give 64, 96 and 128. Compression 0 at 16 bits
    // ignores the pixel's top bit.
    const TCase cases[] = {
        {0, {}, 0x7FFF, {248, 248, 248}},                        // default 5-5-5
        {0, {}, 0x8000 | (1 << 10) | (2 << 5) | 3, {24, 16, 8}}, // top bit ignored
        {3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {248, 252, 248}},  // 5-6-5
        {3, {0xF800, 0x07E0, 0x001F}, 0x0821, {8, 4, 8}},
        {3, {0xFF00, 0x00FF, 0}, 0x12AB, {0, 0xAB, 0x12}}, // 8-8-0: no blue at all
        {3, {0x0003, 0x001C, 0x0020}, 0x002D, {128, 96, 64}},
    };
    for (const TCase& c : cases) {
        TCraftedBmp bmp;
        bmp.BitCount = 16;
        bmp.Compression = c.Compression;
        bmp.Masks = c.Masks;
        bmp.Palette.clear();
        bmp.Width = 1;
        bmp.Height = 1;
        // The pixel is written low byte first, and two zero bytes pad it to a 4-byte row.
        bmp.Pixels = {static_cast<uint8_t>(c.Pixel), static_cast<uint8_t>(c.Pixel >> 8), 0, 0};
        TLoaded f(bmp.Bytes());
        ASSERT_FALSE(f.Io.IoAborted) << c.Pixel;
        EXPECT_EQ(f.Image().Pixel(0, 0), c.Want) << std::hex << c.Pixel;
        // SampleBits stays 5 whatever the masks, even for the 5-6-5 and 8-8-0 layouts.
        EXPECT_EQ(f.Io.Params.SampleBits, 5);
        EXPECT_EQ(f.Io.Params.SampleCount, 3);
    }
}

TEST(BmpRead, ThirtyTwoBitMasksComeFromLongHeadersThemselves) {
    // A 56-byte header holds the masks at bytes 40..51; nothing follows it but the pixels.
    TCraftedBmp bmp;
    // A header longer than 40 bytes holds the masks itself, so the reader must not look for them
    // after the header.
    bmp.HeaderSize = 56;
    bmp.BitCount = 32;
    bmp.Compression = 3;
    bmp.Palette.clear();
    bmp.Width = 1;
    bmp.Height = 1;
    // Read as the little-endian word 0x44332211, the masks below give red 0x11, green 0x44 and
    // blue 0x22.
    bmp.Pixels = {0x11, 0x22, 0x33, 0x44};
    std::vector<uint8_t> bytes = bmp.Bytes();
    Put32(bytes, 14 + 40, 0x000000FF); // red
    Put32(bytes, 14 + 44, 0xFF000000); // green
    Put32(bytes, 14 + 48, 0x0000FF00); // blue
    TLoaded f(bytes);
    ASSERT_FALSE(f.Io.IoAborted);
    EXPECT_EQ(f.Image().Pixel(0, 0), (ColourTriple{0x22, 0x44, 0x11}));
    // A header size other than the recognised ones is recorded as bmpInfoOther.
    EXPECT_EQ(f.Io.Params.BmpHeaderKind, bmpInfoOther);
}

// RLE8 data for a 4 x 3 file; each case lists the rows it should give (top row first, palette
// index per pixel, 9 for a pixel that no code wrote and stays black).
TEST(BmpRead, RunLengthCodesAreDecodedAndClippedToTheImage) {
    struct TCase {
        const char* Name;
        bool FourBit;
        std::vector<uint8_t> Data;
        std::vector<std::vector<int>> Rows;
    };
    // A count n > 0 repeats the next index n times; 0,0 ends a line, 0,1 ends the picture,
    // 0,2,dx,dy moves right dx and up dy, and 0,n with n >= 3 gives n literal indices padded to an
    // even byte count. In the first case, 2x1 and 2x2 fill the bottom row, 4x3 the middle one, and
    // 1x1 then 3x0 the top one.
    const TCase cases[] = {
        {"runs and end of line",
         false,
         {2, 1, 2, 2, 0, 0, 4, 3, 0, 0, 1, 1, 3, 0, 0, 1},
         {{1, 0, 0, 0}, {3, 3, 3, 3}, {1, 1, 2, 2}}},
        {"absolute run with padding",
         false,
         {0, 3, 1, 2, 3, 0, 1, 1, 0, 1},
         {{9, 9, 9, 9}, {9, 9, 9, 9}, {1, 2, 3, 1}}},
        {"delta skips pixels",
         false,
         {1, 2, 0, 2, 2, 1, 1, 3, 0, 1},
         {{9, 9, 9, 9}, {9, 9, 9, 3}, {2, 9, 9, 9}}},
        {"run past the right edge is clipped",
         false,
         {200, 1, 0, 0, 1, 2, 0, 1},
         {{9, 9, 9, 9}, {2, 9, 9, 9}, {1, 1, 1, 1}}},
        {"absolute run past the right edge",
         false,
         {1, 2, 0, 5, 3, 3, 3, 3, 3, 0, 0, 0, 1, 1},
         {{9, 9, 9, 9}, {1, 9, 9, 9}, {2, 3, 3, 3}}},
        {"delta past the top stops decoding",
         false,
         {1, 1, 0, 2, 0, 200, 4, 2},
         {{9, 9, 9, 9}, {9, 9, 9, 9}, {1, 9, 9, 9}}},
        {"delta past the right edge",
         false,
         {0, 2, 250, 0, 4, 2, 0, 0, 1, 3},
         {{9, 9, 9, 9}, {3, 9, 9, 9}, {9, 9, 9, 9}}},
        {"data ending inside an absolute run",
         false,
         {1, 1, 0, 8, 2, 3},
         {{9, 9, 9, 9}, {9, 9, 9, 9}, {1, 2, 3, 9}}},
        {"data ending inside a delta",
         false,
         {1, 1, 0, 2, 1},
         {{9, 9, 9, 9}, {9, 9, 9, 9}, {1, 9, 9, 9}}},
        {"four-bit runs alternate nibbles",
         true,
         {3, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1},
         {{9, 9, 9, 9}, {3, 1, 2, 9}, {1, 2, 1, 9}}},
        {"four-bit absolute run past the edge",
         true,
         {0, 6, 0x12, 0x31, 0x23, 0, 1},
         {{9, 9, 9, 9}, {9, 9, 9, 9}, {1, 2, 3, 1}}},
    };
    for (const TCase& c : cases) {
        TCraftedBmp bmp;
        bmp.BitCount = c.FourBit ? 4 : 8;
        // Compression 1 is RLE8 and 2 is RLE4, each valid only at its own bit count:
        // CraftedBadHeaders refuses RLE4 at 8 bits.
        bmp.Compression = c.FourBit ? 2 : 1;
        // Index 0 is a dark grey distinct from Black, so a pixel written with index 0 can be told
        // apart from one that no code reached.
        bmp.Palette = {{10, 10, 10}, Red, Green, Blue};
        bmp.Pixels = c.Data;
        TLoaded f(bmp.Bytes());
        ASSERT_FALSE(f.Io.IoAborted) << c.Name;
        EXPECT_EQ(f.Io.Params.BmpPacking, bmpRLE);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                int index = c.Rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                // Expected rows are listed top first, the image's own order, while the codes fill
                // the bottom row first.
                ColourTriple want = index == 9 ? Black : bmp.Palette[static_cast<size_t>(index)];
                EXPECT_EQ(f.Image().Pixel(x, y), want) << c.Name << " at " << x << "," << y;
            }
    }
}

// Headers that cannot be decoded set IoAborted and leave the image's pixels alone; a few odd
// but harmless ones decode.
TEST(BmpRead, CraftedBadHeaders) {
    using TEdit = std::function<void(TCraftedBmp&, std::vector<uint8_t>&)>;
    // `field` writes a 32-bit value at a byte offset of the crafted file; `cut` truncates the file
    // to a length.
    auto field = [](size_t at, uint32_t value) -> TEdit {
        return [=](TCraftedBmp&, std::vector<uint8_t>& b) { Put32(b, at, value); };
    };
    auto cut = [](size_t size) -> TEdit {
        return [=](TCraftedBmp&, std::vector<uint8_t>& b) { b.resize(size); };
    };
    struct TCase {
        const char* Name;
        TEdit Edit;
        bool Aborted;
    };
    // 14 file-header bytes and a 40-byte info header put the palette at 54, and four 4-byte
    // entries put the pixels 16 bytes later.
    const size_t palette = 54, pixels = 54 + 16;
    // Offsets: 10 data offset, 14 header size, 18 width, 22 height, 28 bit count, 30 compression,
    // 46 colours used. 16385 is one past MaxImageSide. The pixels are three 4-byte rows, so pixels
    // + 12 is the file's end. 54 + 8 keeps two of the three masks, and offset 58 falls among the
    // masks at 54 to 65. The 24-bit core file has 12-byte rows, 36 bytes in all.
    const TCase cases[] = {
        {"zero width", field(18, 0), true},
        {"zero height", field(22, 0), true},
        {"negative width", field(18, static_cast<uint32_t>(-4)), true},
        {"most negative height", field(22, 0x80000000u), true},
        {"width beyond the side limit", field(18, 16385), true},
        {"height beyond the side limit", field(22, 16385), true},
        {"top-down height beyond the side limit", field(22, static_cast<uint32_t>(-16385)), true},
        {"width x height overflowing 32 bits",
         [](TCraftedBmp&, std::vector<uint8_t>& b) {
             // 65536 x 65536 is 2^32, which wraps to 0 in 32-bit arithmetic; each side is also
             // beyond the side limit.
             Put32(b, 18, 0x10000);
             Put32(b, 22, 0x10000);
         },
         true},
        {"largest positive width", field(18, 0x7FFFFFFF), true},
        {"data offset inside the file header", field(10, 10), true},
        {"data offset inside the info header", field(10, 30), true},
        {"data offset at the end of the file", field(10, pixels + 12), true},
        {"data offset past the end", field(10, 100000), true},
        {"data offset 0xFFFFFFFF", field(10, 0xFFFFFFFF), true},
        {"absurd colours used counts as none", field(14 + 32, 0x12345678), false},
        {"header size 0", field(14, 0), true},
        {"header size 11", field(14, 11), true},
        {"header size 13", field(14, 13), true},
        {"header size past the end", field(14, 1000), true},
        {"header size 0xFFFFFFFF", field(14, 0xFFFFFFFF), true},
        {"bit count 0", [](TCraftedBmp&, std::vector<uint8_t>& b) { Put16(b, 28, 0); }, true},
        {"bit count 2", [](TCraftedBmp&, std::vector<uint8_t>& b) { Put16(b, 28, 2); }, true},
        {"bit count 30000", [](TCraftedBmp&, std::vector<uint8_t>& b) { Put16(b, 28, 30000); },
         true},
        {"compression RLE4 at 8 bits", field(30, 2), true},
        {"compression JPEG", field(30, 4), true},
        {"compression 0xFFFFFFFF", field(30, 0xFFFFFFFF), true},
        {"empty file", cut(0), true},
        {"truncated file header", cut(13), true},
        {"truncated header size", cut(16), true},
        {"truncated info header", cut(40), true},
        {"truncated palette", cut(palette + 6), true},
        {"no pixel data", cut(pixels), true},
        {"truncated pixel data", cut(pixels + 5), false},
        {"bit fields masks cut off",
         [](TCraftedBmp& bmp, std::vector<uint8_t>& b) {
             bmp.BitCount = 16;
             bmp.Compression = 3;
             bmp.Palette.clear();
             bmp.Masks = {0xF800, 0x07E0, 0x001F};
             b = bmp.Bytes();
             b.resize(54 + 8);
         },
         true},
        {"data offset inside the masks",
         [](TCraftedBmp& bmp, std::vector<uint8_t>& b) {
             bmp.BitCount = 16;
             bmp.Compression = 3;
             bmp.Palette.clear();
             bmp.Masks = {0xF800, 0x07E0, 0x001F};
             bmp.DataOffset = 58;
             b = bmp.Bytes();
         },
         true},
        {"core header with 24 bits",
         [](TCraftedBmp& bmp, std::vector<uint8_t>& b) {
             bmp.HeaderSize = 12;
             bmp.BitCount = 24;
             bmp.Palette.clear();
             bmp.Pixels.assign(12 * 3, 0x40);
             b = bmp.Bytes();
         },
         false},
        {"palette running past the end with offset 0",
         [](TCraftedBmp& bmp, std::vector<uint8_t>& b) {
             bmp.ColoursUsed = 200;
             bmp.DataOffset = 0;
             b = bmp.Bytes();
         },
         true},
    };
    for (const TCase& c : cases) {
        TCraftedBmp bmp;
        std::vector<uint8_t> bytes = bmp.Bytes();
        c.Edit(bmp, bytes);
        TLoaded f(bytes);
        // The picture the TLoaded workspace starts with; an aborted load must leave exactly this.
        TPixelImage untouched(5, 4);
        untouched.FillColour(RGBColour(9, 8, 7));
        EXPECT_EQ(f.Io.IoAborted, c.Aborted) << c.Name;
        if (c.Aborted) {
            EXPECT_TRUE(SamePixels(f.Image(), untouched)) << c.Name;
        }
        // Every case, refused or not, records the BMP format code.
        EXPECT_EQ(f.Io.Params.FormatCode, FormatBmp) << c.Name;
    }
}

TEST(BmpRead, ZeroWidthChangesOnlyTheParameters) {
    TCraftedBmp bmp;
    bmp.Width = 0;
    bmp.BitCount = 4;
    TLoaded f(bmp.Bytes());
    EXPECT_TRUE(f.Io.IoAborted); // no picture: the old pixels are not the file's
    EXPECT_EQ(f.Image().Width(), 5);
    EXPECT_EQ(f.Io.Params.SampleBits, 4);
    EXPECT_EQ(f.Io.Params.SampleCount, 1);
    // The parameters describe the header even though no picture was taken: width 0, height 3,
    // 4-bit samples.
    EXPECT_EQ(f.Io.Params.ImageWidth, 0);
    EXPECT_EQ(f.Io.Params.ImageHeight, 3);
}

TEST(BmpRead, SideLimitItselfIsAllowed) {
    TCraftedBmp bmp;
    bmp.Width = static_cast<int32_t>(ConvertibleSize.Side);
    bmp.Height = 2;
    bmp.Palette = {Red};
    // One 8192-byte row of index 0 fills the bottom row (y 1) with Red, and the missing top row
    // stays Black.
    bmp.Pixels.assign(static_cast<size_t>(ConvertibleSize.Side), 0); // one row
    TLoaded f(bmp.Bytes());
    ASSERT_FALSE(f.Io.IoAborted);
    EXPECT_EQ(f.Image().Pixel(8191, 1), Red);
    EXPECT_EQ(f.Image().Pixel(8191, 0), Black);
}

TEST(BmpRead, BeyondTheConvertibleSizeIsRefusedNamingTheSizeAndTheLimit) {
    TCraftedBmp bmp;
    bmp.Width = static_cast<int32_t>(ConvertibleSize.Side) + 1;
    bmp.Height = 4;
    bmp.Palette = {Red};
    bmp.Pixels.assign(static_cast<size_t>(bmp.Width) * 4, 0);
    TLoaded f(bmp.Bytes());
    ASSERT_TRUE(f.Io.IoAborted);
    // With the reader's default limit, an 8193-wide file is refused as TooLarge, and the message
    // names both the size and the limit.
    EXPECT_EQ(f.Io.Failure.Kind, TIoFailure::TooLarge);
    EXPECT_EQ(f.Io.Failure.Text(), "8193 \xC3\x97 4 pixels exceeds the limit of 8192 pixels a side "
                                   "and 16777216 pixels");
    // The tool's results may be twice as large.
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    // EngineSize allows sides up to 16384, so the same 8193 x 4 file now loads.
    io.Limit = EngineSize;
    io.LoadBmpData(bmp.Bytes());
    EXPECT_FALSE(io.IoAborted);
}

TEST(BmpRead, LoadImageFileChoosesTheReaderByExtension) {
    const auto dir = std::filesystem::temp_directory_path() / "bmp_read_test";
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> bytes = TCraftedBmp().Bytes();
    // The extension is matched without regard to case, and .dib and .rle files also go to the BMP
    // reader.
    for (const char* name : {"a.BMP", "a.dib", "a.Rle"}) {
        const auto path = dir / name;
        {
            TFileSink sink(path);
            sink.Write(bytes.data(), bytes.size());
        }
        TWorkspace ws(1, 1);
        TWorkspaceIO io(&ws);
        io.LoadImageFile(path);
        EXPECT_FALSE(io.IoAborted) << name;
        EXPECT_EQ(ws.Image().Width(), 4) << name;
        EXPECT_EQ(io.Params.SourcePath, path) << name;
    }
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    // A missing file makes LoadBmpFile throw TFileError, and the load is still marked as aborted.
    EXPECT_THROW(io.LoadBmpFile(dir / "missing.bmp"), TFileError);
    EXPECT_TRUE(io.IoAborted);
    // The load's result says the same as the exception.
    EXPECT_EQ(io.Failure.Kind, TIoFailure::FileAccess);
    // rfind from position 0 returns 0 only when the message begins with this prefix.
    EXPECT_EQ(io.Failure.Text().rfind("Cannot open file ", 0), 0u) << io.Failure.Text();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace imaging
