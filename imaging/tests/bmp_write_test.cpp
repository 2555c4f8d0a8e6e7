// The BMP writer: round trips through the reader for every writer mode over sizes that hit
// every row-padding remainder, the exact bytes of headers and run-length codes, and short
// writes.

#include "bmp_test_support.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <random>

namespace imaging {
namespace {

using namespace imaging::testing;

// Distinct colours that are never grey (a grey picture would get the grey ramp instead of its
// own colours).
ColourTriple Colour(int i) {
    // Blue is i and red is 255 - i. Blue and red can never be equal (2i is never 255 modulo 256),
    // so no colour is grey. For i from 0 to 255 the blue values, and so the colours, are distinct.
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i)};
}

// A picture of `colours` colours made of runs of random length (1 to 300 pixels).
void FillWithRuns(TPixelImage& image, int colours, uint32_t seed) {
    // A fixed seed makes each picture the same on every run, so a failure can be reproduced.
    std::mt19937 random(seed);
    int32_t left = 0;
    ColourTriple current = Colour(0);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            // left counts the pixels still to take the current colour. It is not reset per row, so
            // a run can cross a row end.
            if (left-- <= 0) {
                current = Colour(static_cast<int>(random() % static_cast<uint32_t>(colours)));
                uint32_t kind = random() % 4;
                // One draw in four adds 0 to 299 more pixels. The others map kind 1, 2, 3 to 0, 1,
                // 2 more, which keeps short runs and single pixels common.
                left = kind == 0 ? static_cast<int32_t>(random() % 300)
                                 : static_cast<int32_t>(kind) - 1;
            }
            image.Pixel(x, y) = current;
        }
}

// EXPECT rather than ASSERT, so the caller still gets the bytes when the save aborts.
std::vector<uint8_t> Save(TWorkspaceIO& io) {
    TMemorySink sink;
    io.SaveBmpTo(sink);
    EXPECT_FALSE(io.IoAborted);
    return sink.Bytes();
}

struct TMode {
    const char* Name;
    // SampleBits, SampleCount, Kind and Packing are put into Params before saving. BitCount,
    // Compression and HeaderSize are what the saved file must then contain.
    int32_t SampleBits;
    int32_t SampleCount;
    TBmpHeaderKind Kind;
    TBmpPacking Packing;
    int Colours;       // colours of the 24-bit source picture; 0: a two-level source
    uint16_t BitCount; // what the file must say
    uint32_t Compression;
    size_t HeaderSize;
};

std::ostream& operator<<(std::ostream& os, const TMode& m) {
    return os << m.Name;
}

class BmpRoundTrip : public ::testing::TestWithParam<TMode> {};

TEST_P(BmpRoundTrip, EverySizeReadsBackUnchanged) {
    const TMode& mode = GetParam();
    std::vector<std::pair<int32_t, int32_t>> sizes;
    // Widths 1 to 9 and 31 to 33 give every row length modulo 4 at each bit depth. For example, 1
    // pixel at 24 bits is 3 bytes padded to 4.
    for (int32_t w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 32, 33})
        for (int32_t h : {1, 2, 3})
            sizes.emplace_back(w, h);
    sizes.emplace_back(600, 3); // runs longer than 255 pixels
    // Incremented for each size, so every size gets a different picture, yet each run repeats the
    // same pictures.
    uint32_t seed = 1;
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        TWorkspace ws(w, h);
        TPixelImage& source = ws.Image();
        if (mode.Colours == 0) {
            // Replaces the 24-bit workspace image with a two-level image of the same size.
            source.Allocate(w, h, TPixelKind::pk1g);
            std::mt19937 random(seed++);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    source.SetBit(x, y, random() & 1);
        } else {
            FillWithRuns(source, mode.Colours, seed++);
        }
        TWorkspaceIO io(&ws);
        io.Params.SampleBits = mode.SampleBits;
        io.Params.SampleCount = mode.SampleCount;
        io.Params.BmpHeaderKind = mode.Kind;
        io.Params.BmpPacking = mode.Packing;
        std::vector<uint8_t> file = Save(io);
        ASSERT_EQ(Get32(file, 14), mode.HeaderSize);
        // The bit count sits at 24 in a 12-byte core header and at 28 in the longer headers.
        ASSERT_EQ(mode.HeaderSize == 12 ? Get16(file, 24) : Get16(file, 28), mode.BitCount);
        if (mode.HeaderSize != 12) {
            // Only the longer headers have a compression field, at 30.
            ASSERT_EQ(Get32(file, 30), mode.Compression);
        }
        // The size stored at offset 2 must equal the number of bytes actually written.
        ASSERT_EQ(Get32(file, 2), file.size());
        if (mode.BitCount <= 8) {
            // The table always gets 2^bits entries, even when fewer colours are used. The 9-colour
            // 4-bit mode still expects 16.
            ASSERT_EQ(io.Params.ColorTableCount, 1 << mode.BitCount);
        }

        TWorkspace back(1, 1);
        TWorkspaceIO reader(&back);
        reader.LoadBmpData(file);
        ASSERT_FALSE(reader.IoAborted);
        const TPixelImage& got = back.Image();
        if (mode.BitCount == 1 && mode.Colours == 2) {
            // Two colours at one bit: the bit says which, the palette keeps both.
            ASSERT_EQ(got.Kind(), TPixelKind::pk1g);
            ColourTriple first = source.Pixel(0, 0);
            // The first pixel's colour becomes entry 0, so a clear bit means "same colour as pixel
            // (0, 0)".
            ASSERT_EQ(reader.Params.ColorTable.at(0), first);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(got.Bit(x, y), source.Pixel(x, y) != first) << x << "," << y;
        } else if (mode.BitCount != 1 && mode.Colours == 0) {
            // A two-level picture widened to 24-bit black and white.
            ASSERT_EQ(got.Kind(), TPixelKind::pk24RGB);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(ToColour(got.Pixel(x, y)), source.GetColour(x, y));
        } else {
            EXPECT_TRUE(SamePixels(got, source));
        }
    }
}

// Fields in TMode order. The two RLE requests that cannot be met ("at 24 bits" and "core, 4 bits")
// expect an uncompressed file. bmpInfoOther is expected to produce a 40-byte header.
const TMode Modes[] = {
    {"1 bit, two-level", 1, 1, bmpInfo40, bmpUncompressed, 0, 1, 0, 40},
    {"1 bit, two colours", 1, 3, bmpInfo40, bmpUncompressed, 2, 1, 0, 40},
    {"4 bits", 4, 1, bmpInfo40, bmpUncompressed, 16, 4, 0, 40},
    {"8 bits", 8, 1, bmpInfo40, bmpUncompressed, 256, 8, 0, 40},
    {"8 bits, two-level", 8, 1, bmpInfo40, bmpUncompressed, 0, 8, 0, 40},
    {"24 bits", 8, 3, bmpInfo40, bmpUncompressed, 1000, 24, 0, 40},
    {"24 bits, two-level", 24, 3, bmpInfo40, bmpUncompressed, 0, 24, 0, 40},
    {"RLE4", 4, 1, bmpInfo40, bmpRLE, 16, 4, 2, 40},
    {"RLE8", 8, 1, bmpInfo40, bmpRLE, 256, 8, 1, 40},
    {"RLE8, 64-byte header", 8, 1, bmpInfoOS2, bmpRLE, 40, 8, 1, 64},
    {"RLE at 24 bits is uncompressed", 8, 3, bmpInfo40, bmpRLE, 1000, 24, 0, 40},
    {"core, 1 bit", 1, 1, bmpCoreOS2, bmpUncompressed, 0, 1, 0, 12},
    {"core, 4 bits, RLE not possible", 4, 1, bmpCoreOS2, bmpRLE, 16, 4, 0, 12},
    {"core, 8 bits", 8, 1, bmpCoreOS2, bmpUncompressed, 200, 8, 0, 12},
    {"core, 24 bits", 8, 3, bmpCoreOS2, bmpUncompressed, 1000, 24, 0, 12},
    {"64-byte header, 8 bits", 8, 1, bmpInfoOS2, bmpUncompressed, 256, 8, 0, 64},
    {"64-byte header, 24 bits", 8, 3, bmpInfoOS2, bmpUncompressed, 1000, 24, 0, 64},
    {"other header kind writes 40 bytes", 4, 1, bmpInfoOther, bmpUncompressed, 9, 4, 0, 40},
};

INSTANTIATE_TEST_SUITE_P(Modes, BmpRoundTrip, ::testing::ValuesIn(Modes));

TEST(BmpWrite, TwentyFourBitHeaderFields) {
    TWorkspace ws(3, 2, RGBColour(1, 2, 3));
    TWorkspaceIO io(&ws);
    io.Params.SampleBits = 24;
    io.Params.SampleCount = 3;
    io.Params.ResolutionX = 300;
    io.Params.ResolutionY = 72;
    std::vector<uint8_t> f = Save(io);
    // 3 pixels of 3 bytes is 9 bytes, padded to 12. Two rows follow the 54-byte header, with no
    // palette.
    ASSERT_EQ(f.size(), 54u + 12 * 2);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Get32(f, 2), 54u + 24);
    // The two reserved 16-bit fields are written as zero.
    EXPECT_EQ(Get32(f, 6), 0u);
    EXPECT_EQ(Get32(f, 10), 54u);
    EXPECT_EQ(Get32(f, 18), 3u);
    EXPECT_EQ(Get32(f, 22), 2u); // positive: bottom-up
    EXPECT_EQ(Get16(f, 26), 1u);
    EXPECT_EQ(Get32(f, 34), 24u);            // image size
    // Dots per inch become pixels per metre: 300 / 0.0254 ≈ 11811 and 72 / 0.0254 ≈ 2835.
    EXPECT_EQ(Get32(f, 38), 11811u);         // 300 dpi
    EXPECT_EQ(Get32(f, 42), 2835u);          // 72 dpi
    EXPECT_EQ(Get32(f, 46), 0u);             // colours used
    // 16777216 is 2^24, the number of colours 24 bits can hold.
    EXPECT_EQ(Get32(f, 50), 16777216u);      // important colours
    EXPECT_EQ(f[54], 3);                     // blue of the bottom-left pixel
    // Bytes 9 to 11 of each 12-byte row are padding.
    EXPECT_EQ(f[54 + 9], 0);                 // padding
    EXPECT_EQ(io.Params.ColorTableCount, 0); // no palette written, none replaced
}

TEST(BmpWrite, EightBitPaletteKeepsColoursInOrderOfFirstAppearance) {
    TWorkspace ws(20, 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ws.Image().Pixel(x, y) = Colour(y * 20 + x);
    TWorkspaceIO io(&ws);
    io.Params.SampleCount = 1;
    std::vector<uint8_t> f = Save(io);
    // Header plus 256 four-byte entries: 54 + 1024 = 1078.
    EXPECT_EQ(Get32(f, 10), 1078u);
    EXPECT_EQ(Get32(f, 46), 256u);
    EXPECT_EQ(Get32(f, 50), 256u);
    ASSERT_EQ(io.Params.ColorTableCount, 256);
    // Colour(y * 20 + x) gives 200 distinct colours in row-major order, so the colour at index i
    // must be Colour(i).
    for (int i = 0; i < 200; ++i) {
        ColourTriple c = Colour(i);
        const uint8_t* entry = &f[54 + 4 * static_cast<size_t>(i)];
        ASSERT_EQ(entry[0], c.Blue) << i;
        ASSERT_EQ(entry[1], c.Green) << i;
        ASSERT_EQ(entry[2], c.Red) << i;
        ASSERT_EQ(entry[3], 0) << i;
        ASSERT_EQ(io.Params.ColorTable[static_cast<size_t>(i)], c) << i;
    }
    // Bottom row first: the bottom-left pixel is colour 180.
    EXPECT_EQ(f[1078], 180);
}

TEST(BmpWrite, CoreHeaderFields) {
    TWorkspace ws(5, 1);
    TWorkspaceIO io(&ws);
    io.Params.SampleCount = 1;
    io.Params.BmpHeaderKind = bmpCoreOS2;
    std::vector<uint8_t> f = Save(io);
    EXPECT_EQ(Get32(f, 14), 12u);
    EXPECT_EQ(Get16(f, 18), 5u);
    EXPECT_EQ(Get16(f, 20), 1u);
    EXPECT_EQ(Get16(f, 22), 1u);
    EXPECT_EQ(Get16(f, 24), 8u);
    // Core palettes use 3-byte entries, so 256 entries take 768 bytes. All 256 are written
    // although the picture has one colour.
    EXPECT_EQ(Get32(f, 10), 14u + 12 + 3 * 256);
    // One row of 5 bytes pads to 8.
    EXPECT_EQ(f.size(), 14u + 12 + 3 * 256 + 8);
}

// One-row pictures whose colours appear in index order, with the run-length bytes each row
// must give (the end-of-bitmap code included).
TEST(BmpWrite, RunLengthEncodingOfRows) {
    struct TCase {
        const char* Name;
        bool FourBit;
        std::vector<int> Row;
        std::vector<uint8_t> Want;
    };
    // 300 equal pixels need two runs, 255 then 45, because one run holds at most 255 pixels. They
    // are followed by 0,0 end of line and 0,1 end of bitmap.
    std::vector<int> same300(300, 0);
    std::vector<int> distinct300(300);
    for (int i = 0; i < 300; ++i)
        distinct300[static_cast<size_t>(i)] = i % 256;
    std::vector<uint8_t> wantDistinct{0, 255};
    for (int i = 0; i < 255; ++i)
        wantDistinct.push_back(static_cast<uint8_t>(i));
    // 255 absolute pixels are an odd byte count, so a 0 pad byte follows. Index 255 then goes
    // alone as the run 1,255, and the remaining 44 go as absolute 0,44 with an even count and no
    // pad. That makes 255 + 1 + 44 = 300 pixels.
    wantDistinct.insert(wantDistinct.end(), {0, 1, 255, 0, 44});
    for (int i = 0; i < 44; ++i)
        wantDistinct.push_back(static_cast<uint8_t>(i));
    wantDistinct.insert(wantDistinct.end(), {0, 0, 0, 1});

    // Fewer than three pending pixels become one-pixel runs. Absolute groups of three or more are
    // padded to an even byte count. Four-bit runs alternate the two nibbles of their byte.
    const TCase cases[] = {
        {"300 equal pixels", false, same300, {255, 0, 45, 0, 0, 0, 0, 1}},
        {"five different pixels", false, {0, 1, 2, 3, 4}, {0, 5, 0, 1, 2, 3, 4, 0, 0, 0, 0, 1}},
        {"one pixel", false, {0}, {1, 0, 0, 0, 0, 1}},
        {"two different pixels", false, {0, 1}, {1, 0, 1, 1, 0, 0, 0, 1}},
        {"single then pair", false, {0, 1, 1}, {1, 0, 2, 1, 0, 0, 0, 1}},
        {"pending pixels around a run",
         false,
         {0, 1, 2, 2, 2, 3, 4, 5},
         {1, 0, 1, 1, 3, 2, 0, 3, 3, 4, 5, 0, 0, 0, 0, 1}},
        {"more than 255 pending pixels", false, distinct300, wantDistinct},
        {"four-bit pair in one byte", true, {0, 1}, {2, 0x01, 0, 0, 0, 1}},
        {"four-bit run then single", true, {0, 0, 0, 1}, {3, 0x00, 1, 0x10, 0, 0, 0, 1}},
        {"four-bit absolute, even bytes", true, {0, 1, 2}, {0, 3, 0x01, 0x20, 0, 0, 0, 1}},
        {"four-bit absolute, odd bytes",
         true,
         {0, 1, 2, 3, 4},
         {0, 5, 0x01, 0x23, 0x40, 0, 0, 0, 0, 1}},
        {"four-bit run", true, {0, 1, 1, 1, 1}, {1, 0x00, 4, 0x11, 0, 0, 0, 1}},
    };
    for (const TCase& c : cases) {
        const auto width = static_cast<int32_t>(c.Row.size());
        TWorkspace ws(width, 1);
        for (int32_t x = 0; x < width; ++x)
            ws.Image().Pixel(x, 0) = Colour(c.Row[static_cast<size_t>(x)]);
        TWorkspaceIO io(&ws);
        io.Params.SampleBits = c.FourBit ? 4 : 8;
        io.Params.SampleCount = 1;
        io.Params.BmpPacking = bmpRLE;
        std::vector<uint8_t> f = Save(io);
        const size_t start = Get32(f, 10);
        // The palette always holds 16 or 256 four-byte entries, so the pixel data starts right
        // after it.
        EXPECT_EQ(start, 54u + 4 * (c.FourBit ? 16 : 256)) << c.Name;
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<ptrdiff_t>(start), f.end()), c.Want)
            << c.Name;
        // The image-size field counts the encoded bytes, end codes included.
        EXPECT_EQ(Get32(f, 34), c.Want.size()) << c.Name;
    }
}

TEST(BmpWrite, ShortWriteSetsIoAbortedAndLeavesTheHeaderProvisional) {
    TWorkspace ws(64, 64, RGBColour(200, 10, 10));
    TWorkspaceIO io(&ws);
    io.Params.SampleCount = 3;
    // 64 x 64 at 24 bits needs 54 + 12288 bytes, far more than the 1000 given to the sink, so the
    // write must fail partway.
    TMemorySink sink(1000);
    EXPECT_EQ(io.SaveBmpTo(sink).Kind, TIoFailure::WriteFailed);
    EXPECT_TRUE(io.IoAborted);
    const std::vector<uint8_t>& f = sink.Bytes();
    ASSERT_GE(f.size(), 54u);
    // These fields still read zero, so they are only filled in after all the pixels have been
    // written.
    EXPECT_EQ(Get32(f, 2), 0u);  // file size
    EXPECT_EQ(Get32(f, 10), 0u); // data offset
    EXPECT_EQ(Get16(f, 28), 0u); // bit count
}

TEST(BmpWrite, SaveBmpFileWritesAFileAndReportsOneItCannotCreate) {
    const auto dir = std::filesystem::temp_directory_path() / "bmp_write_test";
    std::filesystem::create_directories(dir);
    TWorkspace ws(7, 5, RGBColour(1, 2, 3));
    // One differing pixel in a corner makes a flipped or mirrored read fail the comparison.
    ws.Image().Pixel(6, 4) = {9, 9, 9};
    TWorkspaceIO io(&ws);
    io.SaveBmpFile(dir / "out.bmp");
    EXPECT_FALSE(io.IoAborted);
    TWorkspace back(1, 1);
    TWorkspaceIO reader(&back);
    reader.LoadBmpFile(dir / "out.bmp");
    EXPECT_TRUE(SamePixels(back.Image(), ws.Image()));

    // A path inside a missing folder makes SaveBmpFile throw TFileError and also set IoAborted.
    EXPECT_THROW(io.SaveBmpFile(dir / "no such folder" / "out.bmp"), TFileError);
    EXPECT_TRUE(io.IoAborted);
    // Removes the temporary folder so repeated runs start empty.
    std::filesystem::remove_all(dir);
}

TEST(BmpWrite, WithoutWorkspaceNothingIsWritten) {
    // A TWorkspaceIO with no workspace: saving writes no bytes and is not counted as an abort.
    TWorkspaceIO io;
    TMemorySink sink;
    io.SaveBmpTo(sink);
    EXPECT_FALSE(io.IoAborted);
    EXPECT_TRUE(sink.Bytes().empty());
}

} // namespace
} // namespace imaging
