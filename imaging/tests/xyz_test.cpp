// The XYZ reader on pictures made here with zlib: decoding, the recorded parameters, and
// short or malformed files.

#include "bmp_test_support.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace imaging {
namespace {

using namespace imaging::testing;

// Compresses at level 9 into a buffer sized by compressBound, then shrinks it to the length
// compress2 reports. A zlib failure becomes a test failure through EXPECT_EQ instead of stopping
// the test.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// The palette entry i is red i, green 255 - i, blue i / 2.
std::vector<uint8_t> PaletteAndIndices(int32_t width, int32_t height) {
    // The raw stream is 768 palette bytes (256 entries of 3) followed by width * height index
    // bytes, row by row.
    std::vector<uint8_t> raw;
    for (int i = 0; i < 256; ++i)
        raw.insert(raw.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                               static_cast<uint8_t>(i / 2)});
    // Index x * 16 + y, e.g. (4, 2) gives 66. It stays below 256 for the sizes used here.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            raw.push_back(static_cast<uint8_t>(x * 16 + y));
    return raw;
}

// The signature comes first, then width and height through Put16 at offsets 4 and 6, then the
// stream.
std::vector<uint8_t> Xyz(uint16_t width, uint16_t height, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> file{'X', 'Y', 'Z', '1'};
    Put16(file, 4, width);
    Put16(file, 6, height);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// The expected decoded pixel for palette index i. Its members are in the reverse order of the
// palette bytes, so Entry(7) is {3, 248, 7}.
ColourTriple Entry(int i) {
    return {static_cast<uint8_t>(i / 2), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)};
}

TEST(Xyz, LoadsLikeAnEightBitBmp) {
    TWorkspace ws(2, 2);
    // An alpha plane and a BMP header kind are set before the load, so the asserts below show that
    // the load drops the one and leaves the other.
    ws.Image().CreateAlpha();
    TWorkspaceIO io(&ws);
    io.Params.BmpHeaderKind = bmpCoreOS2;
    io.LoadXyzData(Xyz(5, 3, Deflate(PaletteAndIndices(5, 3))), "pic.xyz");
    ASSERT_FALSE(io.IoAborted);
    const TPixelImage& img = ws.Image();
    ASSERT_EQ(img.Kind(), TPixelKind::pk24RGB);
    ASSERT_EQ(img.Width(), 5);
    ASSERT_EQ(img.Height(), 3);
    EXPECT_FALSE(img.HasAlpha());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(img.Pixel(x, y), Entry(x * 16 + y)) << x << "," << y;
    EXPECT_EQ(io.Params.SampleBits, 8);
    EXPECT_EQ(io.Params.SampleCount, 1);
    EXPECT_EQ(io.Params.ImageWidth, 5);
    EXPECT_EQ(io.Params.ImageHeight, 3);
    EXPECT_EQ(io.Params.FormatCode, FormatXyz);
    EXPECT_EQ(io.Params.SourcePath, "pic.xyz");
    EXPECT_EQ(io.Params.ResolutionX, DefaultResolution);
    EXPECT_EQ(io.Params.BmpHeaderKind, bmpCoreOS2); // BMP fields are not the XYZ reader's
    // The table holds all 256 entries even though the picture uses only 15 indices.
    ASSERT_EQ(io.Params.ColorTableCount, 256);
    ASSERT_EQ(io.Params.ColorTable.size(), 256u);
    EXPECT_EQ(io.Params.ColorTable[7], Entry(7));
}

// Each case builds its file lazily from the same 4 x 4 stream. After a failed load, the 3 x 2
// picture filled with RGBColour(1, 2, 3) must be unchanged. FormatCode is still recorded, and the
// colour table stays empty.
TEST(Xyz, ShortOrMalformedFilesSetIoAbortedAndKeepTheImage) {
    const std::vector<uint8_t> raw = PaletteAndIndices(4, 4);
    const std::vector<uint8_t> stream = Deflate(raw);
    using TMake = std::function<std::vector<uint8_t>()>;
    // Name labels the failing case in the EXPECT messages, and Make builds its file bytes.
    struct TCase {
        const char* Name;
        TMake Make;
    };
    const TCase cases[] = {
        {"empty", [] { return std::vector<uint8_t>{}; }},
        {"signature only",
         [] {
             return std::vector<uint8_t>{'X', 'Y', 'Z', '1'};
         }},
        {"wrong signature",
         [&] {
             auto f = Xyz(4, 4, stream);
             f[3] = '2';
             return f;
         }},
        {"no stream", [] { return Xyz(4, 4, {}); }},
        {"zero width", [&] { return Xyz(0, 4, stream); }},
        {"zero height", [&] { return Xyz(4, 0, stream); }},
        {"width beyond the side limit", [&] { return Xyz(20000, 1, stream); }},
        {"largest size with a tiny stream", [&] { return Xyz(16384, 16384, stream); }},
        {"stream one index short",
         [&] {
             // 768 + 15 bytes: the palette is complete, but the last of the 16 indices is missing.
             return Xyz(4, 4, Deflate({raw.begin(), raw.end() - 1}));
         }},
        {"palette only",
         [&] {
             // 768 bytes is exactly the 256 palette entries, with no indices at all.
             return Xyz(4, 4, Deflate({raw.begin(), raw.begin() + 768}));
         }},
        {"stream cut in the middle",
         [&] {
             // Half of the compressed bytes, so inflating ends before the stream does.
             return Xyz(4, 4, {stream.begin(), stream.begin() + stream.size() / 2});
         }},
        {"not a zlib stream", [&] { return Xyz(4, 4, raw); }},
        {"damaged stream",
         [&] {
             // XOR every third byte from index 2 on, so the two-byte zlib header stays valid and
             // the failure comes from the compressed body.
             auto s = stream;
             for (size_t i = 2; i < s.size(); i += 3)
                 s[i] ^= 0x5A;
             return Xyz(4, 4, s);
         }},
    };
    for (const TCase& c : cases) {
        TWorkspace ws(3, 2, RGBColour(1, 2, 3));
        // A copy taken before the load, for SamePixels to compare against.
        TPixelImage before = ws.Image();
        TWorkspaceIO io(&ws);
        io.LoadXyzData(c.Make());
        EXPECT_TRUE(io.IoAborted) << c.Name;
        EXPECT_TRUE(SamePixels(ws.Image(), before)) << c.Name;
        EXPECT_EQ(io.Params.FormatCode, FormatXyz) << c.Name;
        EXPECT_EQ(io.Params.ColorTableCount, 0) << c.Name;
    }
}

TEST(Xyz, BytesBeyondThePictureAreIgnored) {
    std::vector<uint8_t> raw = PaletteAndIndices(3, 2);
    // 1000 surplus decompressed bytes after the indices, plus 3 bytes after the compressed stream
    // below. Neither may make the load fail.
    raw.insert(raw.end(), 1000, 0xAB);
    std::vector<uint8_t> file = Xyz(3, 2, Deflate(raw));
    file.insert(file.end(), {1, 2, 3});
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    io.LoadXyzData(file);
    ASSERT_FALSE(io.IoAborted);
    // (2, 1) carries index 2 * 16 + 1 = 33.
    EXPECT_EQ(ws.Image().Pixel(2, 1), Entry(33));
}

TEST(Xyz, LoadImageFileTakesTheXyzExtension) {
    const auto dir = std::filesystem::temp_directory_path() / "xyz_test";
    std::filesystem::create_directories(dir);
    // The extension is in upper case, so LoadImageFile must accept XYZ in that case.
    const auto path = dir / "Picture.XYZ";
    {
        std::vector<uint8_t> file = Xyz(2, 2, Deflate(PaletteAndIndices(2, 2)));
        // The sink lives in its own block, so it is destroyed before LoadImageFile reads the file.
        TFileSink sink(path);
        sink.Write(file.data(), file.size());
    }
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    io.LoadImageFile(path);
    EXPECT_FALSE(io.IoAborted);
    // (1, 1) carries index 1 * 16 + 1 = 17.
    EXPECT_EQ(ws.Image().Pixel(1, 1), Entry(17));
    EXPECT_EQ(io.Params.FormatCode, FormatXyz);
    EXPECT_EQ(io.Params.SourcePath, path);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace imaging
