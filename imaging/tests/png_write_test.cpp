// The PNG writer: round trips of every writer mode over sizes that reach every row-padding
// remainder, read back by our reader and by libpng's simplified reader; the chunks written
// (IHDR, PLTE, tRNS, bKGD, pHYs), the row filters and the zlib level, read from the bytes; and
// the failures.

#include "imaging/tests/png_test_support.h"
#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <png.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

using namespace imaging;
using namespace pngtest;
namespace fs = std::filesystem;

namespace {

constexpr ColourTriple Back{0x54, 0x8A, 0x96}; // blue, green, red

// 40 colours, none of them grey, none equal to Back.
ColourTriple Colour40(int i) {
    return {static_cast<uint8_t>(200 - 3 * i), static_cast<uint8_t>(17 * i % 256),
            static_cast<uint8_t>(6 * i + 1)};
}

enum class TPicture { Many, Forty, Sixteen, Grey, TwoLevel };

void Paint(TPixelImage& img, TPicture picture) {
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) {
            int v = 7 * x + 3 * y;
            switch (picture) {
            case TPicture::Many:
                img.Pixel(x, y) = {static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(5 * y),
                                   static_cast<uint8_t>(7 * x)};
                break;
            case TPicture::Forty:
                img.Pixel(x, y) = Colour40(v % 40);
                break;
            case TPicture::Sixteen:
                img.Pixel(x, y) = Colour40(v % 16);
                break;
            case TPicture::Grey: {
                uint8_t g = static_cast<uint8_t>(37 * x + 11 * y);
                img.Pixel(x, y) = {g, g, g};
                break;
            }
            case TPicture::TwoLevel:
                img.SetBit(x, y, v % 3 == 0);
                break;
            }
        }
}

// Alpha 0, 128 and 255 in turn, the plane not marked fully opaque.
void PaintAlpha(TPixelImage& img) {
    img.CreateAlpha();
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            img.Alpha()->Row(y)[x] = static_cast<uint8_t>(((x + 2 * y) % 3) * 255 / 2);
    img.SetFullyOpaque(false);
}

std::vector<uint8_t> Save(TWorkspaceIO& io) {
    TMemorySink sink;
    io.SavePngTo(sink);
    EXPECT_FALSE(io.IoAborted);
    return sink.Bytes();
}

struct TMode {
    const char* Name;
    int32_t SampleBits, SampleCount;
    TPicture Picture;
    bool Alpha;
};

// What a pixel reads back as: colour and alpha.
struct TRgba {
    ColourTriple Colour;
    uint8_t Alpha;
};

TRgba Expected(const TMode& mode, const TPixelImage& img, int32_t x, int32_t y) {
    ColourTriple c =
        img.Kind() == TPixelKind::pk1g ? ToTriple(img.GetColour(x, y)) : img.Pixel(x, y);
    uint8_t a = img.AlphaAt(x, y);
    if (!mode.Alpha) return {c, 255};
    if (mode.SampleCount != 1) return {c, a};
    return a == 255 ? TRgba{c, 255} : TRgba{Back, 0}; // paletted: entry 0 is transparent
}

// libpng's simplified reader as a second opinion: blue, green, red, alpha bytes.
std::vector<uint8_t> DecodeWithLibpng(const std::vector<uint8_t>& file, png_uint_32& width,
                                      png_uint_32& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    return pixels;
}

class PngRoundTrip : public testing::TestWithParam<TMode> {};

} // namespace

// Widths 1 to 33 reach every padding remainder of 24-bit rows (4 bytes) and of two-level rows
// (32 bits); heights 1, 2 and 9 cover single rows and every Adam7 pass.
TEST_P(PngRoundTrip, ReadsBackTheSamePicture) {
    const TMode mode = GetParam();
    for (bool interlaced : {false, true})
        for (int32_t height : {1, 2, 9})
            for (int32_t width = 1; width <= 33; ++width) {
                SCOPED_TRACE(testing::Message()
                             << width << " x " << height << (interlaced ? " interlaced" : ""));
                TWorkspace ws;
                ws.Image().Allocate(width, height,
                                    mode.Picture == TPicture::TwoLevel ? TPixelKind::pk1g
                                                                       : TPixelKind::pk24RGB);
                Paint(ws.Image(), mode.Picture);
                if (mode.Alpha) PaintAlpha(ws.Image());
                TWorkspaceIO io(&ws);
                io.Params.SampleBits = mode.SampleBits;
                io.Params.SampleCount = mode.SampleCount;
                io.Params.PngInterlaced = interlaced;
                io.Params.PngBackColor = Back;
                std::vector<uint8_t> file = Save(io);

                TWorkspace back;
                TWorkspaceIO reader(&back);
                reader.LoadPngData(file);
                ASSERT_FALSE(reader.IoAborted);
                EXPECT_EQ(reader.Params.PngInterlaced, interlaced);
                const TPixelImage& got = back.Image();
                ASSERT_EQ(got.Width(), width);
                ASSERT_EQ(got.Height(), height);
                ASSERT_EQ(got.Kind(), ws.Image().Kind());
                EXPECT_EQ(got.FullyOpaque(), !mode.Alpha);

                png_uint_32 lw = 0, lh = 0;
                std::vector<uint8_t> bgra = DecodeWithLibpng(file, lw, lh);
                ASSERT_EQ(lw, static_cast<png_uint_32>(width));
                ASSERT_EQ(lh, static_cast<png_uint_32>(height));

                int mismatches = 0;
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        TRgba want = Expected(mode, ws.Image(), x, y);
                        ColourTriple ours = got.Kind() == TPixelKind::pk1g
                                                ? ToTriple(got.GetColour(x, y))
                                                : got.Pixel(x, y);
                        const uint8_t* theirs = &bgra[(size_t{lw} * y + x) * 4];
                        bool same = ours == want.Colour && got.AlphaAt(x, y) == want.Alpha &&
                                    theirs[0] == want.Colour.Blue &&
                                    theirs[1] == want.Colour.Green &&
                                    theirs[2] == want.Colour.Red && theirs[3] == want.Alpha;
                        if (!same && ++mismatches <= 2)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                    }
                if (mismatches > 0) return;
            }
}

INSTANTIATE_TEST_SUITE_P(Modes, PngRoundTrip,
                         testing::Values(TMode{"Rgb", 24, 3, TPicture::Many, false},
                                         TMode{"Rgba", 24, 3, TPicture::Many, true},
                                         TMode{"Palette", 8, 1, TPicture::Forty, false},
                                         TMode{"PaletteAlpha", 8, 1, TPicture::Forty, true},
                                         TMode{"Palette4Bits", 4, 1, TPicture::Sixteen, false},
                                         TMode{"Grey", 8, 1, TPicture::Grey, false},
                                         TMode{"TwoLevel", 1, 1, TPicture::TwoLevel, false}),
                         [](const testing::TestParamInfo<TMode>& row) {
                             return std::string(row.param.Name);
                         });

namespace {

struct TWritten {
    std::vector<TChunk> Chunks;
    std::vector<uint8_t> Raw; // inflated image data, filter bytes included

    const TChunk& Get(const char* type) const {
        static const TChunk none;
        const TChunk* c = FindChunk(Chunks, type);
        return c ? *c : none;
    }
    bool Has(const char* type) const { return FindChunk(Chunks, type) != nullptr; }
    int ColourType() const { return Get("IHDR").Data.at(9); }
    int BitDepth() const { return Get("IHDR").Data.at(8); }
    std::string Order() const {
        std::string order;
        for (const TChunk& c : Chunks)
            if (order.size() < 4 || order.substr(order.size() - 4) != c.Type) order += c.Type;
        return order;
    }
};

TWritten Written(TWorkspaceIO& io) {
    TWritten w;
    w.Chunks = ParseChunks(Save(io));
    w.Raw = InflateImageData(w.Chunks);
    return w;
}

// The 40-colour picture on a 10 x 4 canvas: colour (x + 10 y) * 7 mod 40 at each pixel, so the
// order of first appearance differs from the colours' own numbering.
int FortyIndex(int32_t x, int32_t y) {
    return (x + 10 * y) * 7 % 40;
}

void PaintForty(TPixelImage& img) {
    img.Allocate(10, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x)
            img.Pixel(x, y) = Colour40(FortyIndex(x, y));
}

} // namespace

// Truecolour output: no PLTE or tRNS; bKGD holds the background's samples; pHYs in pixels per
// metre. SampleBits 8 and 24 mean the same, and a plane marked fully opaque adds no alpha.
TEST(PngWrite, TruecolourChunks) {
    for (int32_t sampleBits : {24, 8}) {
        for (bool opaquePlane : {false, true}) {
            SCOPED_TRACE(testing::Message() << sampleBits << (opaquePlane ? " opaque plane" : ""));
            TWorkspace ws(3, 2);
            Paint(ws.Image(), TPicture::Many);
            if (opaquePlane) ws.Image().CreateAlpha();
            TWorkspaceIO io(&ws);
            io.Params.SampleBits = sampleBits;
            io.Params.SampleCount = 3;
            io.Params.ResolutionX = 300;
            io.Params.ResolutionY = 72;
            io.Params.PngBackColor = Back;
            TWritten w = Written(io);
            EXPECT_EQ(w.Order(), "IHDRbKGDpHYsIDATIEND");
            EXPECT_EQ(w.ColourType(), 2);
            EXPECT_EQ(w.BitDepth(), 8);
            EXPECT_EQ(w.Get("IHDR").Data.at(12), 0); // not interlaced
            EXPECT_EQ(w.Get("bKGD").Data, (std::vector<uint8_t>{0, 0x96, 0, 0x8A, 0, 0x54}));
            const std::vector<uint8_t>& phys = w.Get("pHYs").Data;
            ASSERT_EQ(phys.size(), 9u);
            EXPECT_EQ(BigEndian32(&phys[0]), 11811u);
            EXPECT_EQ(BigEndian32(&phys[4]), 2835u);
            EXPECT_EQ(phys[8], 1);
        }
    }
}

// The paletted file of a 40-colour picture: 256 entries, the colours in order of first
// appearance, each row index the entry of the exact colour; bKGD the background's entry.
TEST(PngWrite, PaletteOfFortyColours) {
    TWorkspace ws;
    PaintForty(ws.Image());
    TWorkspaceIO io(&ws);
    io.Params.SampleBits = 8;
    io.Params.SampleCount = 1;
    io.Params.PngBackColor = Colour40(21);
    TWritten w = Written(io);
    EXPECT_EQ(w.Order(), "IHDRPLTEbKGDpHYsIDATIEND");
    EXPECT_EQ(w.ColourType(), 3);
    EXPECT_EQ(w.BitDepth(), 8);
    const std::vector<uint8_t>& plte = w.Get("PLTE").Data;
    ASSERT_EQ(plte.size(), 256u * 3);

    std::vector<int> firstSeen; // colour numbers in order of first appearance
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x)
            if (std::find(firstSeen.begin(), firstSeen.end(), FortyIndex(x, y)) == firstSeen.end())
                firstSeen.push_back(FortyIndex(x, y));
    ASSERT_EQ(firstSeen.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        ColourTriple c = Colour40(firstSeen[i]);
        EXPECT_EQ(plte[3 * i], c.Red);
        EXPECT_EQ(plte[3 * i + 1], c.Green);
        EXPECT_EQ(plte[3 * i + 2], c.Blue);
    }
    ASSERT_EQ(w.Raw.size(), 4u * 11);
    for (int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(w.Raw[11 * y], 0); // filter None
        for (int32_t x = 0; x < 10; ++x) {
            auto entry = std::find(firstSeen.begin(), firstSeen.end(), FortyIndex(x, y));
            EXPECT_EQ(w.Raw[11 * y + 1 + x], entry - firstSeen.begin());
        }
    }
    auto backEntry = std::find(firstSeen.begin(), firstSeen.end(), 21) - firstSeen.begin();
    EXPECT_EQ(w.Get("bKGD").Data, (std::vector<uint8_t>{static_cast<uint8_t>(backEntry)}));
    EXPECT_FALSE(w.Has("tRNS"));

    // A background colour that is not in the picture: bKGD names the nearest entry.
    ColourTriple near = Colour40(firstSeen[5]);
    near.Green = static_cast<uint8_t>(near.Green ^ 1);
    io.Params.PngBackColor = near;
    EXPECT_EQ(Written(io).Get("bKGD").Data, (std::vector<uint8_t>{5}));
}

// With alpha: entry 0 is the background colour, made transparent by a one-entry tRNS; the
// picture's colours follow from entry 1; only alpha 255 keeps a pixel's colour.
TEST(PngWrite, PaletteWithTransparentEntry) {
    TWorkspace ws;
    PaintForty(ws.Image());
    PaintAlpha(ws.Image());
    TWorkspaceIO io(&ws);
    io.Params.SampleBits = 8;
    io.Params.SampleCount = 1;
    io.Params.PngBackColor = Back;
    TWritten w = Written(io);
    EXPECT_EQ(w.Order(), "IHDRPLTEtRNSbKGDpHYsIDATIEND");
    EXPECT_EQ(w.ColourType(), 3);
    const std::vector<uint8_t>& plte = w.Get("PLTE").Data;
    ASSERT_EQ(plte.size(), 256u * 3);
    EXPECT_EQ(plte[0], Back.Red);
    EXPECT_EQ(plte[1], Back.Green);
    EXPECT_EQ(plte[2], Back.Blue);
    EXPECT_EQ(w.Get("tRNS").Data, (std::vector<uint8_t>{0}));
    ColourTriple first = Colour40(FortyIndex(0, 0));
    EXPECT_EQ(plte[3], first.Red);
    EXPECT_EQ(plte[4], first.Green);
    EXPECT_EQ(plte[5], first.Blue);
    ASSERT_EQ(w.Raw.size(), 4u * 11);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            uint8_t index = w.Raw[11 * y + 1 + x];
            if (ws.Image().AlphaAt(x, y) != 255) {
                EXPECT_EQ(index, 0) << x << "," << y;
            } else {
                ASSERT_GE(index, 1);
                ColourTriple c = ws.Image().Pixel(x, y);
                EXPECT_EQ(plte[3 * index], c.Red);
                EXPECT_EQ(plte[3 * index + 1], c.Green);
                EXPECT_EQ(plte[3 * index + 2], c.Blue);
            }
        }
    // The background is not among the colours: entry 0 holds it exactly.
    EXPECT_EQ(w.Get("bKGD").Data, (std::vector<uint8_t>{0}));
    // A background that is among them: the entry an opaque pixel of it gets.
    io.Params.PngBackColor = first;
    EXPECT_EQ(Written(io).Get("bKGD").Data, (std::vector<uint8_t>{1}));
}

// A grey picture asked for as a palette becomes an 8-bit grey file whose samples are the pixel
// values; bKGD is the grey level a pixel of the background colour gets (its red).
TEST(PngWrite, GreyPictureBecomesGreyFile) {
    TWorkspace ws(5, 3);
    Paint(ws.Image(), TPicture::Grey);
    TWorkspaceIO io(&ws);
    io.Params.SampleBits = 8;
    io.Params.SampleCount = 1;
    io.Params.PngBackColor = Back;
    TWritten w = Written(io);
    EXPECT_EQ(w.Order(), "IHDRbKGDpHYsIDATIEND");
    EXPECT_EQ(w.ColourType(), 0);
    EXPECT_EQ(w.BitDepth(), 8);
    EXPECT_EQ(w.Get("bKGD").Data, (std::vector<uint8_t>{0, Back.Red}));
    ASSERT_EQ(w.Raw.size(), 3u * 6);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(w.Raw[6 * y + 1 + x], ws.Image().Pixel(x, y).Red);

    // The same picture with alpha stays paletted.
    PaintAlpha(ws.Image());
    EXPECT_EQ(Written(io).ColourType(), 3);
}

// 1-bit output: a two-level picture as it is; a 24-bit picture of two colours keeps them apart,
// the darker as black, whichever comes first.
TEST(PngWrite, OneBitOutput) {
    TWorkspace ws(10, 2);
    for (int32_t x = 0; x < 10; ++x) {
        ws.Image().Pixel(x, 0) = x % 2 ? ColourTriple{10, 20, 30} : ColourTriple{240, 250, 200};
        ws.Image().Pixel(x, 1) = ColourTriple{240, 250, 200};
    }
    TWorkspaceIO io(&ws);
    io.Params.SampleBits = 1;
    io.Params.SampleCount = 1;
    io.Params.PngBackColor = {255, 255, 255};
    TWritten w = Written(io);
    EXPECT_EQ(w.ColourType(), 0);
    EXPECT_EQ(w.BitDepth(), 1);
    EXPECT_EQ(w.Get("bKGD").Data, (std::vector<uint8_t>{0, 1}));
    // Rows of 10 bits: 1010101010 then all ones.
    EXPECT_EQ(w.Raw, (std::vector<uint8_t>{0, 0xAA, 0x80, 0, 0xFF, 0xC0}));
}

// The row filter is the one asked for on every row; the zlib header carries the level's class.
TEST(PngWrite, RowFilterAndDeflateLevel) {
    struct TCase {
        TPngRowFilter Filter;
        uint8_t FilterByte;
        int32_t Level;
        int LevelClass; // zlib's FLEVEL: 0 fastest ... 3 best
    } cases[] = {{pngFilterNone, 0, 5, 1},
                 {pngFilterSub, 1, 1, 0},
                 {pngFilterPaeth, 4, 9, 3},
                 {pngFilterNone, 0, 6, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Filter));
        TWorkspace ws(7, 5);
        Paint(ws.Image(), TPicture::Many);
        TWorkspaceIO io(&ws);
        io.Params.SampleBits = 24;
        io.Params.SampleCount = 3;
        io.Params.PngRowFilter = c.Filter;
        io.Params.PngDeflateLevel = c.Level;
        TWritten w = Written(io);
        ASSERT_EQ(w.Raw.size(), 5u * (1 + 7 * 3));
        for (size_t y = 0; y < 5; ++y)
            EXPECT_EQ(w.Raw[y * 22], c.FilterByte) << y;
        const TChunk* idat = FindChunk(w.Chunks, "IDAT");
        ASSERT_TRUE(idat && idat->Data.size() >= 2);
        EXPECT_EQ(idat->Data[1] >> 6, c.LevelClass);
    }
}

// A save with SaveDoubled writes the bytes that saving the picture doubled by Resample (rfNone)
// writes, once GreyTransparent has given the transparent pixels the grey the resampling gives
// them: for every mode, the learning palette (more than 256 colours) and two-level output,
// which work on the doubled picture, included.
TEST(PngWrite, DoubledSavesWriteTheResampledPicture) {
    struct TCase {
        TMode Mode;
        bool FullyOpaqueMark; // the alpha plane marked fully opaque (Alpha only)
    };
    const std::vector<TCase> cases = {
        {{"Palette", 8, 1, TPicture::Forty, false}, false},
        {{"PaletteAlpha", 8, 1, TPicture::Forty, true}, false},
        {{"Palette, alpha marked opaque", 8, 1, TPicture::Forty, true}, true},
        {{"Palette of more than 256 colours", 8, 1, TPicture::Many, false}, false},
        {{"PaletteAlpha of more than 256 colours", 8, 1, TPicture::Many, true}, false},
        {{"Palette4Bits", 4, 1, TPicture::Sixteen, false}, false},
        {{"Palette4Bits, box splitting", 4, 1, TPicture::Forty, false}, false},
        {{"Grey", 8, 1, TPicture::Grey, false}, false},
        {{"Rgb", 24, 3, TPicture::Many, false}, false},
        {{"Rgba", 24, 3, TPicture::Many, true}, false},
        {{"OneBit", 1, 1, TPicture::Forty, false}, false},
    };
    for (const TCase& c : cases)
        for (bool interlaced : {false, true})
            for (const auto& size : {std::pair{1, 1}, std::pair{7, 5}, std::pair{40, 9}}) {
                const int32_t width = size.first, height = size.second;
                SCOPED_TRACE(testing::Message() << c.Mode.Name << ", " << width << " x " << height
                                                << (interlaced ? " interlaced" : ""));
                TPixelImage picture(width, height);
                Paint(picture, c.Mode.Picture);
                if (c.Mode.Alpha) {
                    PaintAlpha(picture);
                    // Resample greys only fully transparent pixels: some must be.
                    picture.Alpha()->Row(0)[0] = 0;
                    picture.SetFullyOpaque(c.FullyOpaqueMark);
                }
                auto save = [&](bool doubled) {
                    TWorkspace ws;
                    ws.Image() = picture;
                    ws.Refresh();
                    TWorkspaceProc ip(&ws);
                    if (doubled)
                        ip.GreyTransparent();
                    else
                        ip.Resample(2 * width, 2 * height, rfNone);
                    TWorkspaceIO io(&ws);
                    io.Params.SampleBits = c.Mode.SampleBits;
                    io.Params.SampleCount = c.Mode.SampleCount;
                    io.Params.PngBackColor = Back;
                    io.Params.PngInterlaced = interlaced;
                    io.SaveDoubled = doubled;
                    return Save(io);
                };
                const std::vector<uint8_t> resampled = save(false);
                ASSERT_FALSE(resampled.empty());
                EXPECT_EQ(save(true), resampled);
            }
}

TEST(PngWrite, Failures) {
    // libpng refuses an empty picture: the save fails with the writer's message.
    TWorkspace empty;
    TWorkspaceIO io(&empty);
    TMemorySink sink;
    try {
        io.SavePngTo(sink);
        ADD_FAILURE() << "no exception";
    } catch (const TFileError& e) {
        EXPECT_STREQ(e.what(), "Error on creating PNG");
        // The exception carries the save's result, which the writer keeps too.
        EXPECT_EQ(e.Error().Kind, TIoFailure::EncoderFailed);
    }
    EXPECT_TRUE(io.IoAborted);
    EXPECT_EQ(io.Failure.Kind, TIoFailure::EncoderFailed);

    // A short write: IoAborted, no exception, a write failure as the result, and the file
    // lacks its end.
    TWorkspace ws(64, 64);
    Paint(ws.Image(), TPicture::Many);
    TWorkspaceIO writer(&ws);
    TMemorySink full(200);
    EXPECT_EQ(writer.SavePngTo(full).Kind, TIoFailure::WriteFailed);
    EXPECT_TRUE(writer.IoAborted);
    EXPECT_EQ(full.Bytes().size(), 200u);

    // No workspace: no file, IoAborted set.
    fs::path path = fs::temp_directory_path() / "png_write_test_detached.png";
    fs::remove(path);
    TWorkspaceIO detached;
    detached.SavePngFile(path);
    EXPECT_TRUE(detached.IoAborted);
    EXPECT_FALSE(fs::exists(path));

    // A file that cannot be created: the error names it.
    fs::path impossible = fs::temp_directory_path() / "no such folder" / "x.png";
    try {
        writer.SavePngFile(impossible);
        ADD_FAILURE() << "no exception";
    } catch (const TFileError& e) {
        EXPECT_NE(std::string(e.what()).find(impossible.string()), std::string::npos);
        EXPECT_EQ(e.Error().Kind, TIoFailure::FileAccess);
        EXPECT_EQ(writer.Failure.Text(), e.what());
    }
    EXPECT_TRUE(writer.IoAborted);

    // And a real file, read back through the file loader.
    fs::path real = fs::temp_directory_path() / "png_write_test_real.png";
    EXPECT_FALSE(writer.SavePngFile(real).Failed());
    EXPECT_FALSE(writer.IoAborted);
    TWorkspace back;
    TWorkspaceIO reader(&back);
    reader.LoadPngFile(real);
    EXPECT_FALSE(reader.IoAborted);
    EXPECT_TRUE(SamePixels(back.Image(), [&] {
        TPixelImage expected = ws.Image();
        expected.CreateAlpha();
        return expected;
    }()));
    fs::remove(real);
}
