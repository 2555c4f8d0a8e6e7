// The BMP reader against the BMP Suite (data/bmpsuite): good and questionable files against the
// suite's reference PNGs, bad files either decoded or refused, and top-down copies of bottom-up
// files decoding to the same picture.

#include "bmp_test_support.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>

namespace imaging {
namespace {

using namespace imaging::testing;

// Prefix for every corpus path. TestData puts it under IMAGING_TEST_DATA, so "g/pal1.bmp" is read
// from bmpsuite/g/pal1.bmp and its reference from bmpsuite/html/pal1.png.
const std::string Suite = "bmpsuite/";

// Colours of bit 0 and bit 1 of a decoded two-level image: a white-then-black palette was
// inverted by the reader, any other palette keeps its entries (missing ones are black).
void TwoLevelColours(const TFileParams& params, ColourTriple (&colours)[2]) {
    const ColourTriple white{255, 255, 255}, black{0, 0, 0};
    const auto& table = params.ColorTable;
    // Only an exact two-entry table of white then black is swapped. For example, {white, black}
    // gives bit 0 black and bit 1 white, while a three-entry table that starts with white is used
    // as it stands.
    if (table.size() == 2 && table[0] == white && table[1] == black) {
        colours[0] = black;
        colours[1] = white;
        return;
    }
    // An empty table gives black for both bits. A one-entry table gives its entry for bit 0 and
    // black for bit 1.
    colours[0] = table.size() > 0 ? table[0] : black;
    colours[1] = table.size() > 1 ? table[1] : black;
}

// Number of pixels whose colour differs from the reference in the components' top bits, with a
// description of the first one.
size_t Mismatches(const TWorkspaceIO& io, const TPixelImage& image, const TRgbaImage& reference,
                  std::array<int, 3> bits, std::string& first, int32_t firstRow = 0) {
    // Worked out once from the reader's params. DecodedColour only consults these colours when the
    // image is pk1g.
    ColourTriple twoLevel[2];
    TwoLevelColours(io.Params, twoLevel);
    size_t count = 0;
    // Rows above firstRow are never compared, so a caller can check just the lower part of a
    // picture. The default 0 checks every row.
    for (int32_t y = firstRow; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            ColourTriple got = DecodedColour(image, x, y, twoLevel);
            ColourTriple want = reference.At(x, y);
            // ColourTriple is listed blue first here, so bits[2] goes with blue. For example, with
            // 5 bits a reference value of 255 becomes 248 (255 & 0xF8). With 0 bits the mask is
            // 0xFF00 and the component becomes 0.
            want = {TopBits(want.Blue, bits[2]), TopBits(want.Green, bits[1]),
                    TopBits(want.Red, bits[0])};
            if (got == want) continue;
            // count++ == 0 holds only for the first mismatch in row-major order. Later mismatches
            // are counted but not described.
            if (count++ == 0) {
                std::ostringstream s;
                s << "(" << x << "," << y << ") got rgb " << int(got.Red) << "," << int(got.Green)
                  << "," << int(got.Blue) << " want " << int(want.Red) << "," << int(want.Green)
                  << "," << int(want.Blue);
                first = s.str();
            }
        }
    return count;
}

// One corpus file, the reference PNG under html/ it must match, and how many top bits of each
// component that comparison keeps.
struct TMatchCase {
    const char* File;
    const char* Reference;
    std::array<int, 3> Bits{8, 8, 8}; // red, green, blue bits the file stores
};

// Printing the file name gives each parameterised case a readable label in gtest's failure output.
std::ostream& operator<<(std::ostream& os, const TMatchCase& c) {
    return os << c.File;
}

class BmpSuiteMatch : public ::testing::TestWithParam<TMatchCase> {};

TEST_P(BmpSuiteMatch, DecodesToTheReferencePicture) {
    const TMatchCase& c = GetParam();
    TWorkspace ws(2, 2);
    TWorkspaceIO io(&ws);
    io.LoadBmpFile(TestData(Suite + c.File));
    // ASSERT stops here for a refused file, so the pixel comparison never runs.
    ASSERT_FALSE(io.IoAborted);
    auto reference = LoadReferencePng(TestData(Suite + "html/" + c.Reference));
    ASSERT_TRUE(reference);
    const TPixelImage& image = ws.Image();
    // Sizes are checked before Mismatches because it indexes the reference with the decoded
    // image's coordinates. A smaller reference would be read out of range.
    ASSERT_EQ(image.Width(), reference->Width);
    ASSERT_EQ(image.Height(), reference->Height);
    // Even the fake-alpha and "trns" files must decode without an alpha channel.
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(io.Params.FormatCode, FormatBmp);
    std::string first;
    // The streamed text puts the first differing pixel into the failure message.
    EXPECT_EQ(Mismatches(io, image, *reference, c.Bits, first), 0u) << first;
}

// Every file of g/, and the questionable variants this reader accepts, with the reference the
// suite names. 16-bit files store fewer bits per component: those bits must match.
const TMatchCase MatchCases[] = {
    {"g/pal1.bmp", "pal1.png"},
    {"g/pal1wb.bmp", "pal1.png"},
    {"g/pal1bg.bmp", "pal1bg.png"},
    {"g/pal4.bmp", "pal4.png"},
    {"g/pal4gs.bmp", "pal4gs.png"},
    {"g/pal4rle.bmp", "pal4.png"},
    {"g/pal8.bmp", "pal8.png"},
    {"g/pal8-0.bmp", "pal8.png"},
    {"g/pal8gs.bmp", "pal8gs.png"},
    {"g/pal8rle.bmp", "pal8.png"},
    {"g/pal8w124.bmp", "pal8w124.png"},
    {"g/pal8w125.bmp", "pal8w125.png"},
    {"g/pal8w126.bmp", "pal8w126.png"},
    {"g/pal8topdown.bmp", "pal8.png"},
    {"g/pal8nonsquare.bmp", "pal8nonsquare-e.png"},
    {"g/pal8os2.bmp", "pal8.png"},
    {"g/pal8v4.bmp", "pal8.png"},
    {"g/pal8v5.bmp", "pal8.png"},
    {"g/rgb16.bmp", "rgb16.png", {5, 5, 5}},
    {"g/rgb16bfdef.bmp", "rgb16.png", {5, 5, 5}},
    {"g/rgb16-565.bmp", "rgb16-565.png", {5, 6, 5}},
    {"g/rgb16-565pal.bmp", "rgb16-565.png", {5, 6, 5}},
    {"g/rgb24.bmp", "rgb24.png"},
    {"g/rgb24pal.bmp", "rgb24.png"},
    {"g/rgb32.bmp", "rgb24.png"},
    {"g/rgb32bf.bmp", "rgb24.png"},
    {"g/rgb32bfdef.bmp", "rgb24.png"},
    {"q/pal1p1.bmp", "pal1p1.png"},
    {"q/pal8offs.bmp", "pal8.png"},
    {"q/pal8oversizepal.bmp", "pal8.png"},
    {"q/pal8os2-sz.bmp", "pal8.png"},
    {"q/pal8os2-hs.bmp", "pal8.png"},
    {"q/pal8os2sp.bmp", "pal8.png"},
    {"q/pal8os2v2.bmp", "pal8.png"},
    {"q/pal8os2v2-16.bmp", "pal8.png"},
    {"q/pal8os2v2-sz.bmp", "pal8.png"},
    {"q/pal8os2v2-40sz.bmp", "pal8.png"},
    {"q/pal4rletrns.bmp", "pal4rletrns-b.png"}, // skipped pixels stay black
    {"q/pal4rlecut.bmp", "pal4rlecut-b.png"},
    {"q/pal8rletrns.bmp", "pal8rletrns-b.png"},
    {"q/pal8rlecut.bmp", "pal8rlecut-b.png"},
    {"q/rgb16-231.bmp", "rgb16-231.png", {2, 3, 1}},
    {"q/rgb16faketrns.bmp", "rgb16.png", {5, 5, 5}},
    {"q/rgb24largepal.bmp", "rgb24.png"},
    {"q/rgb32h52.bmp", "rgb24.png"},
    {"q/rgb32-xbgr.bmp", "rgb24.png"},
    {"q/rgb32fakealpha.bmp", "rgb24.png"},
    {"b/badbitssize.bmp", "pal1.png"},
    {"b/baddens1.bmp", "pal1.png"},
    {"b/baddens2.bmp", "pal1.png"},
    {"b/badfilesize.bmp", "pal1.png"},
    {"b/badheadersize.bmp", "pal1.png"},
    {"b/badpalettesize.bmp", "pal8.png"},
    {"b/badplanes.bmp", "pal1.png"},
    {"b/rgb16-880.bmp", "rgb16-880.png", {8, 8, 0}},
    {"b/rletopdown.bmp", "pal8.png"}, // run-length data read top-down as the height says
};

// One test instance per MatchCases entry, labelled by its file name.
INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuiteMatch, ::testing::ValuesIn(MatchCases));

// Files that cannot be decoded: IoAborted, and the image keeps its pixels.
class BmpSuiteRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(BmpSuiteRefused, SetsIoAbortedAndKeepsTheImage) {
    // A non-black fill and a copy taken before loading let SamePixels show that a refused file
    // left the existing image untouched.
    TWorkspace ws(3, 2, RGBColour(10, 20, 30));
    TPixelImage before = ws.Image();
    TWorkspaceIO io(&ws);
    io.LoadBmpFile(TestData(Suite + GetParam()));
    EXPECT_TRUE(io.IoAborted);
    EXPECT_TRUE(SamePixels(ws.Image(), before));
    // The format code is set even when decoding is refused.
    EXPECT_EQ(io.Params.FormatCode, FormatBmp);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuiteRefused,
                         ::testing::Values("b/badbitcount.bmp", // 30000 bits per pixel
                                           "b/badwidth.bmp",    // negative width
                                           "b/reallybig.bmp",   // 3000000 x 2000000
                                           "q/pal2.bmp",        // 2 bits per pixel
                                           "q/pal1huffmsb.bmp", // OS/2 Huffman coding
                                           "q/rgb24rle24.bmp",  // OS/2 RLE24
                                           "q/rgb24jpeg.bmp",   // embedded JPEG
                                           "q/rgb24png.bmp",    // embedded PNG
                                           "q/rgba32abf.bmp",   // alpha bit fields
                                           "q/rgba64-v2.7.bmp", // 64 bits per pixel
                                           "x/ba-bm.bmp"));     // OS/2 bitmap array

// Run-length files whose codes leave the image: decoded, clipped, nothing outside written.
TEST(BmpSuite, RunsLeavingTheImageAreClipped) {
    // Each file gets a fresh workspace, so one file's result cannot carry over into the next.
    for (const char* file : {"b/badrle.bmp", "b/badrlebis.bmp", "b/badrleter.bmp", "b/badrle4.bmp",
                             "b/badrle4bis.bmp", "b/badrle4ter.bmp"}) {
        TWorkspace ws(1, 1);
        TWorkspaceIO io(&ws);
        io.LoadBmpFile(TestData(Suite + file));
        EXPECT_FALSE(io.IoAborted) << file;
        // All six files must come out 127 x 64. Only the size and the absence of an abort are
        // checked here, not the pixels.
        EXPECT_EQ(ws.Image().Width(), 127) << file;
        EXPECT_EQ(ws.Image().Height(), 64) << file;
    }
}

TEST(BmpSuite, IndicesBeyondThePaletteGiveBlack) {
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    const auto path = TestData(Suite + "b/pal8badindex.bmp");
    io.LoadBmpFile(path);
    ASSERT_FALSE(io.IoAborted);
    // The file declares 101 palette entries, so any raw index of 101 or more is out of range.
    ASSERT_EQ(io.Params.ColorTableCount, 101);
    // Check every pixel against its raw index: 8 bits, bottom-up, rows of 128 bytes.
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    // Bytes 10 to 13 of the file header hold the offset of the pixel data.
    const size_t offset = Get32(bytes, 10);
    size_t beyond = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 127; ++x) {
            // The file is bottom-up, so image row y is file row 63 - y. 127 one-byte pixels pad to
            // 128 bytes per row, so pixel (5, 0) is at offset + 63 * 128 + 5.
            uint8_t index = bytes[offset + static_cast<size_t>(63 - y) * 128 + x];
            // A value-initialised ColourTriple, all zero, is the black expected for out-of-range
            // indices.
            ColourTriple want = index < 101 ? io.Params.ColorTable[index] : ColourTriple{};
            beyond += index >= 101;
            ASSERT_EQ(ws.Image().Pixel(x, y), want) << x << "," << y;
        }
    // Makes sure the file really contains out-of-range indices, so the loop above tested
    // something.
    EXPECT_GT(beyond, 0u);
}

TEST(BmpSuite, ShortFileKeepsTheRowsItHasAndBlackensTheRest) {
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    io.LoadBmpFile(TestData(Suite + "b/shortfile.bmp"));
    ASSERT_FALSE(io.IoAborted);
    auto reference = LoadReferencePng(TestData(Suite + "html/pal1.png"));
    ASSERT_TRUE(reference);
    // 273 bytes, pixels from 62, rows of 16 bytes: the 13 bottom rows are complete.
    const int32_t firstRow = 64 - 13;
    std::string first;
    // Full 8-bit precision: every kept pixel must match the reference exactly.
    EXPECT_EQ(Mismatches(io, ws.Image(), *reference, {8, 8, 8}, first, firstRow), 0u) << first;
    // Every row the file does not fully hold must read as bit 0.
    for (int32_t y = 0; y < firstRow; ++y)
        for (int32_t x = 0; x < 127; ++x)
            ASSERT_FALSE(ws.Image().Bit(x, y)) << x << "," << y;
}

// A top-down copy (height negated, rows in reverse order) loads like the bottom-up original.
TEST(BmpSuite, TopDownCopyDecodesLikeTheOriginal) {
    for (const char* file :
         {"g/pal1.bmp", "g/pal4.bmp", "g/pal8.bmp", "g/pal8w125.bmp", "g/rgb16-565.bmp",
          "g/rgb24.bmp", "g/rgb32bf.bmp", "q/pal8os2v2.bmp", "g/pal8v5.bmp"}) {
        std::vector<uint8_t> original = ReadWholeFile(TestData(Suite + file));
        // Width, height and bit count are read from fixed offsets 18, 22 and 28, and the pixel
        // offset from 10.
        const auto width = static_cast<int32_t>(Get32(original, 18));
        const auto height = static_cast<int32_t>(Get32(original, 22));
        const uint32_t bitCount = Get16(original, 28);
        const size_t offset = Get32(original, 10);
        // Each row is rounded up to a multiple of 32 bits. At width 127, 1 bit gives (127 + 31) /
        // 32 * 4 = 16 bytes and 24 bits gives 48 bytes.
        const size_t rowBytes = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
        // Only a positive, bottom-up height can be turned into a top-down copy by negating it.
        ASSERT_GT(height, 0) << file;
        // The whole pixel area must lie inside the file so that the row copies below stay in
        // range.
        ASSERT_GE(original.size(), offset + rowBytes * static_cast<size_t>(height)) << file;

        std::vector<uint8_t> flipped = original;
        // The height is written back as its two's-complement negation, which marks the copy as
        // top-down.
        Put32(flipped, 22, static_cast<uint32_t>(-height));
        // Row r of the original becomes row height - 1 - r of the copy. Reversed rows plus a
        // negated height describe the same picture.
        for (int32_t r = 0; r < height; ++r)
            std::copy_n(original.begin() + static_cast<ptrdiff_t>(offset + r * rowBytes), rowBytes,
                        flipped.begin() +
                            static_cast<ptrdiff_t>(offset + (height - 1 - r) * rowBytes));

        TWorkspace a(1, 1), b(1, 1);
        TWorkspaceIO ioA(&a), ioB(&b);
        ioA.LoadBmpData(original);
        ioB.LoadBmpData(flipped);
        ASSERT_FALSE(ioA.IoAborted) << file;
        ASSERT_FALSE(ioB.IoAborted) << file;
        EXPECT_TRUE(SamePixels(a.Image(), b.Image())) << file;
        // The reader records the height as a positive number even for a top-down file.
        EXPECT_EQ(ioB.Params.ImageHeight, height) << file;
    }
}

TEST(BmpSuite, HeaderFieldsAreRecorded) {
    struct TCase {
        const char* File;
        TBmpHeaderKind Kind;
        TBmpPacking Packing;
        int32_t SampleBits, SampleCount, ColorTableCount, ResolutionX, ResolutionY;
    };
    // Fields in TCase order: header kind, packing, sample bits, sample count, palette entries, and
    // X and Y resolution as Params holds them. rgb16 has 5 bits in each of 3 samples and no table.
    const TCase cases[] = {
        {"g/pal8.bmp", bmpInfo40, bmpUncompressed, 8, 1, 252, 72, 72},
        {"g/pal8-0.bmp", bmpInfo40, bmpUncompressed, 8, 1, 256, 300, 300},
        {"g/pal8os2.bmp", bmpCoreOS2, bmpUncompressed, 8, 1, 256, 300, 300},
        {"q/pal8os2v2.bmp", bmpInfoOS2, bmpUncompressed, 8, 1, 252, 72, 72},
        {"g/pal8v5.bmp", bmpInfoOther, bmpUncompressed, 8, 1, 252, 72, 72},
        {"g/pal4rle.bmp", bmpInfo40, bmpRLE, 4, 1, 12, 72, 72},
        {"g/pal1.bmp", bmpInfo40, bmpUncompressed, 1, 1, 2, 72, 72},
        {"g/rgb16.bmp", bmpInfo40, bmpUncompressed, 5, 3, 0, 72, 72},
        {"g/rgb24pal.bmp", bmpInfo40, bmpUncompressed, 8, 3, 256, 72, 72},
        {"g/pal8nonsquare.bmp", bmpInfo40, bmpUncompressed, 8, 1, 252, 72, 36},
    };
    for (const TCase& c : cases) {
        TWorkspace ws(1, 1);
        TWorkspaceIO io(&ws);
        io.LoadBmpFile(TestData(Suite + c.File));
        ASSERT_FALSE(io.IoAborted) << c.File;
        EXPECT_EQ(io.Params.BmpHeaderKind, c.Kind) << c.File;
        EXPECT_EQ(io.Params.BmpPacking, c.Packing) << c.File;
        EXPECT_EQ(io.Params.SampleBits, c.SampleBits) << c.File;
        EXPECT_EQ(io.Params.SampleCount, c.SampleCount) << c.File;
        EXPECT_EQ(io.Params.ColorTableCount, c.ColorTableCount) << c.File;
        // The stored table must hold exactly as many entries as the recorded count.
        EXPECT_EQ(io.Params.ColorTable.size(), static_cast<size_t>(c.ColorTableCount)) << c.File;
        EXPECT_EQ(io.Params.ResolutionX, c.ResolutionX) << c.File;
        EXPECT_EQ(io.Params.ResolutionY, c.ResolutionY) << c.File;
    }
}

} // namespace
} // namespace imaging
