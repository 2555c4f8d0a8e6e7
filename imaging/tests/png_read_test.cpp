// The PNG reader: PngSuite against its reference pixels (one row per file), the files that must
// be refused, files that crashed other decoders, and crafted headers.

#include "imaging/tests/png_test_support.h"
#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace imaging;
using namespace pngtest;
namespace fs = std::filesystem;

namespace {

const fs::path DataDir = IMAGING_TEST_DATA;
const fs::path SuiteDir = DataDir / "pngsuite";
const fs::path CrasherDir = DataDir / "png-crashers";

// What a workspace holds before a load: a 5 x 4 picture with an alpha plane, so that a refused
// file can be seen to leave the pixels alone and to drop the plane.
constexpr TColor StartColour = 0x00302010;
constexpr TColor StartBackground = 0x00968A54;

void PrepareWorkspace(TWorkspace& ws) {
    ws.Image().Allocate(5, 4);
    ws.Image().FillColour(StartColour);
    ws.Image().CreateAlpha();
    ws.SetBackground(StartBackground);
}

void ExpectUntouched(const TWorkspace& ws) {
    ASSERT_EQ(ws.Image().Width(), 5);
    ASSERT_EQ(ws.Image().Height(), 4);
    EXPECT_EQ(ws.Image().GetColour(4, 3), StartColour);
    EXPECT_FALSE(ws.Image().HasAlpha());
}

std::vector<std::string> FilesIn(const fs::path& dir, const std::string& extension) {
    std::vector<std::string> names;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.path().extension() == extension)
                names.push_back(fs::relative(entry.path(), dir).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Reference RGBA bytes of a PngSuite file (the 8-bit version for 16-bit files); empty when
// there is none.
std::vector<int> ReadReference(const std::string& stem) {
    for (const char* suffix : {"_to8.json", ".json"}) {
        std::ifstream in(SuiteDir / "reference-rgba8-json" / (stem + suffix));
        if (!in) continue;
        std::vector<int> values;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (char& c : text)
            if (!std::isdigit(static_cast<unsigned char>(c))) c = ' ';
        std::istringstream numbers(text);
        for (int v; numbers >> v;)
            values.push_back(v);
        return values;
    }
    return {};
}

struct THeader {
    uint32_t Width = 0, Height = 0;
    int BitDepth = 0, ColourType = 0, Interlace = 0;
    bool HasTrns = false;
    std::vector<ColourTriple> Palette;
    const TChunk* Phys = nullptr;
};

THeader ReadHeader(const std::vector<TChunk>& chunks) {
    THeader h;
    const TChunk* ihdr = FindChunk(chunks, "IHDR");
    if (!ihdr || ihdr->Data.size() != 13) return h;
    h.Width = BigEndian32(&ihdr->Data[0]);
    h.Height = BigEndian32(&ihdr->Data[4]);
    h.BitDepth = ihdr->Data[8];
    h.ColourType = ihdr->Data[9];
    h.Interlace = ihdr->Data[12];
    h.HasTrns = FindChunk(chunks, "tRNS") != nullptr;
    if (const TChunk* plte = FindChunk(chunks, "PLTE"))
        for (size_t i = 0; i + 2 < plte->Data.size(); i += 3)
            h.Palette.push_back({plte->Data[i + 2], plte->Data[i + 1], plte->Data[i]});
    h.Phys = FindChunk(chunks, "pHYs");
    return h;
}

int ExpectedDpi(const TChunk* phys, int axis) {
    if (!phys || phys->Data.size() != 9 || phys->Data[8] != 1) return DefaultResolution;
    int dpi = RoundHalfEven(BigEndian32(&phys->Data[4 * axis]) / 100.0 * 2.54);
    return dpi < 2 ? DefaultResolution : dpi;
}

class PngSuite : public testing::TestWithParam<std::string> {};

} // namespace

// Every file of the suite: the x* files are refused; the others decode to the reference pixels
// wherever the reader's transformations agree with them. The reader applies tRNS only to palette
// files of 2 to 8 bits and grey files of 2 or 4 bits (elsewhere alpha stays 255), delivers 1-bit
// files as raw bits (compared through their palette), and drops the low byte of 16-bit samples
// (most 16-bit references are rounded to 8 bits, hence a tolerance of 1 there).
TEST_P(PngSuite, DecodesToTheReferencePixels) {
    const std::string file = GetParam();
    const std::string stem = fs::path(file).stem().string();
    TWorkspace ws;
    PrepareWorkspace(ws);
    TWorkspaceIO io(&ws);
    io.LoadPngFile(SuiteDir / file);
    EXPECT_EQ(io.Params.FormatCode, FormatPng);
    EXPECT_EQ(io.Params.SourcePath, SuiteDir / file);
    EXPECT_EQ(io.Params.PngBackColor, ToTriple(StartBackground));

    if (stem[0] == 'x') {
        EXPECT_TRUE(io.IoAborted);
        return;
    }
    ASSERT_FALSE(io.IoAborted);

    std::vector<TChunk> chunks = ParseChunks(ReadWholeFile(SuiteDir / file));
    THeader h = ReadHeader(chunks);
    const TPixelImage& img = ws.Image();
    ASSERT_EQ(img.Width(), static_cast<int32_t>(h.Width));
    ASSERT_EQ(img.Height(), static_cast<int32_t>(h.Height));
    EXPECT_EQ(io.Params.ImageWidth, img.Width());
    EXPECT_EQ(io.Params.ImageHeight, img.Height());
    EXPECT_EQ(io.Params.SampleBits, h.BitDepth);
    const int sampleCounts[] = {1, 0, 3, 1, 2, 0, 4};
    EXPECT_EQ(io.Params.SampleCount, sampleCounts[h.ColourType]);
    EXPECT_EQ(io.Params.PngInterlaced, h.Interlace != 0);
    EXPECT_EQ(io.Params.ResolutionX, ExpectedDpi(h.Phys, 0));
    EXPECT_EQ(io.Params.ResolutionY, ExpectedDpi(h.Phys, 1));
    if (h.ColourType == 3) {
        EXPECT_EQ(io.Params.ColorTable, h.Palette);
        EXPECT_EQ(io.Params.ColorTableCount, static_cast<int32_t>(h.Palette.size()));
    } else {
        EXPECT_EQ(io.Params.ColorTableCount, 0);
    }

    const bool twoLevel = h.BitDepth == 1;
    EXPECT_EQ(img.Kind(), twoLevel ? TPixelKind::pk1g : TPixelKind::pk24RGB);
    const bool alphaApplies =
        h.ColourType == 4 || h.ColourType == 6 ||
        (h.HasTrns && h.ColourType == 3 && h.BitDepth >= 2) ||
        (h.HasTrns && h.ColourType == 0 && (h.BitDepth == 2 || h.BitDepth == 4));
    ASSERT_TRUE(img.HasAlpha());
    EXPECT_EQ(img.FullyOpaque(), !alphaApplies);

    std::vector<int> ref = ReadReference(stem);
    if (ref.empty()) return; // the logo has no reference
    ASSERT_EQ(ref.size(), size_t{h.Width} * h.Height * 4);
    // Four references of 16-bit files hold the 16-bit samples themselves: their high bytes are
    // exactly what the reader keeps. The others of 16-bit files are rounded to 8 bits.
    int tolerance = h.BitDepth == 16 ? 1 : 0;
    if (*std::max_element(ref.begin(), ref.end()) > 255) {
        for (int& v : ref)
            v >>= 8;
        tolerance = 0;
    }
    int mismatches = 0;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) {
            const int* want = &ref[(size_t{h.Width} * y + x) * 4];
            ColourTriple got;
            if (twoLevel) {
                bool bit = img.Bit(x, y);
                got = h.ColourType == 3 ? h.Palette.at(bit) : ToTriple(bit ? 0xFFFFFF : 0);
            } else {
                got = img.Pixel(x, y);
            }
            int wantAlpha = alphaApplies ? want[3] : 255;
            bool same = std::abs(got.Red - want[0]) <= tolerance &&
                        std::abs(got.Green - want[1]) <= tolerance &&
                        std::abs(got.Blue - want[2]) <= tolerance &&
                        std::abs(img.AlphaAt(x, y) - wantAlpha) <= tolerance;
            if (!same && ++mismatches <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << int{got.Red} << ","
                              << int{got.Green} << "," << int{got.Blue} << ","
                              << int{img.AlphaAt(x, y)} << " want " << want[0] << "," << want[1]
                              << "," << want[2] << "," << wantAlpha;
        }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuite, testing::ValuesIn(FilesIn(SuiteDir, ".png")), TestName);

// The suite's files that every decoder must refuse, named one by one so that a missing file
// cannot go unnoticed in the table above.
TEST(PngSuiteRefused, TheFourteenXFiles) {
    for (const char* stem :
         {"xc1n0g08", "xc9n2c08", "xd0n2c08", "xd3n2c08", "xd9n2c08", "xcrn0g04", "xlfn0g04",
          "xs7n0g01", "xs1n0g01", "xs2n0g01", "xs4n0g01", "xhdn0g08", "xcsn0g01", "xdtn0g01"}) {
        SCOPED_TRACE(stem);
        fs::path path = SuiteDir / (std::string(stem) + ".png");
        ASSERT_TRUE(fs::exists(path));
        TWorkspace ws;
        PrepareWorkspace(ws);
        TWorkspaceIO io(&ws);
        io.LoadPngFile(path);
        EXPECT_TRUE(io.IoAborted);
        EXPECT_EQ(io.Params.FormatCode, FormatPng);
    }
}

// Interlaced files decode to exactly the picture of their non-interlaced twin, alpha included:
// each pass leaves the pixels of the earlier passes alone.
TEST(PngRead, InterlacedTwinsDecodeAlike) {
    int pairs = 0;
    for (const std::string& file : FilesIn(SuiteDir, ".png")) {
        if (file.rfind("basi", 0) != 0) continue;
        SCOPED_TRACE(file);
        TWorkspace interlaced, plain;
        TWorkspaceIO a(&interlaced), b(&plain);
        a.LoadPngFile(SuiteDir / file);
        b.LoadPngFile(SuiteDir / ("basn" + file.substr(4)));
        ASSERT_FALSE(a.IoAborted);
        ASSERT_FALSE(b.IoAborted);
        EXPECT_TRUE(a.Params.PngInterlaced);
        EXPECT_TRUE(SamePixels(interlaced.Image(), plain.Image()));
        EXPECT_EQ(interlaced.Image().FullyOpaque(), plain.Image().FullyOpaque());
        ++pairs;
    }
    EXPECT_GT(pairs, 0);
}

namespace {

// The crash files, with what libpng's own simplified reader does with each (OK, ERR-HEADER or
// ERR-DATA). The reader asks libpng to treat benign errors as errors, so the one file of empty
// ancillary chunks that libpng otherwise accepts is refused here.
std::map<std::string, std::string> CrasherOutcomes() {
    std::map<std::string, std::string> outcomes;
    std::ifstream in(CrasherDir / "libpng-1.6.39-results-crashers.tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string outcome, path;
        std::getline(fields, outcome, '\t');
        std::getline(fields, path, '\t');
        // libpng-testpngs/x/y.png -> libpng/x/y.png; libspng-crashers/y.png -> libspng/y.png
        if (path.rfind("libpng-testpngs/", 0) == 0) path = "libpng/" + path.substr(16);
        if (path.rfind("libspng-crashers/", 0) == 0) path = "libspng/" + path.substr(17);
        outcomes[path] = outcome;
    }
    outcomes["libpng/crashers/empty_ancillary_chunks.png"] = "ERR-HEADER";
    return outcomes;
}

class PngCrasher : public testing::TestWithParam<std::string> {};

} // namespace

TEST_P(PngCrasher, NeverCrashes) {
    const std::string file = GetParam();
    static const std::map<std::string, std::string> outcomes = CrasherOutcomes();
    auto found = outcomes.find(file);
    ASSERT_NE(found, outcomes.end()) << "no recorded outcome";
    TWorkspace ws;
    PrepareWorkspace(ws);
    TWorkspaceIO io(&ws);
    io.LoadPngFile(CrasherDir / file);
    if (found->second == "OK") {
        EXPECT_FALSE(io.IoAborted);
        EXPECT_TRUE(ws.Image().HasAlpha());
    } else {
        EXPECT_TRUE(io.IoAborted);
        // Refused while reading the header: the previous picture stays.
        if (found->second == "ERR-HEADER") ExpectUntouched(ws);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngCrasher, testing::ValuesIn(FilesIn(CrasherDir, ".png")),
                         TestName);

// Crafted files: sizes beyond the limits and claims the data cannot back are refused before
// anything is allocated; a file cut short inside its image data leaves a partly decoded picture.
TEST(PngRead, RefusedHeaders) {
    std::vector<uint8_t> oneRow(1 + 4 * 16, 0);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"wider than the side limit",
         TPngBuilder().Ihdr(16385, 1, 8, 6).Idat(oneRow).Iend().Bytes()},
        {"taller than the side limit",
         TPngBuilder().Ihdr(1, 16385, 8, 0).Idat(oneRow).Iend().Bytes()},
        {"zero width", TPngBuilder().Ihdr(0, 4, 8, 2).Idat(oneRow).Iend().Bytes()},
        {"16384 x 16384 claimed by a few bytes",
         TPngBuilder().Ihdr(16384, 16384, 8, 6).Idat(oneRow).Iend().Bytes()},
        {"palette file without PLTE", TPngBuilder().Ihdr(16, 1, 8, 3).Idat(oneRow).Iend().Bytes()},
        {"no image data", TPngBuilder().Ihdr(16, 1, 8, 2).Iend().Bytes()},
        {"signature only", TPngBuilder().Bytes()},
        {"empty", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWorkspace ws;
        PrepareWorkspace(ws);
        TWorkspaceIO io(&ws);
        io.LoadPngData(c.Bytes, "crafted.png");
        EXPECT_TRUE(io.IoAborted);
        EXPECT_EQ(io.Params.FormatCode, FormatPng);
        EXPECT_EQ(io.Params.SourcePath, "crafted.png");
        ExpectUntouched(ws);
    }
}

TEST(PngRead, TruncatedImageDataLeavesAPartlyDecodedPicture) {
    // 64 x 64 RGBA, row y filled with the value y; every row has filter byte 0.
    std::vector<uint8_t> raw;
    for (int y = 0; y < 64; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), 64 * 4, static_cast<uint8_t>(y * 3));
    }
    // Stored (level 0) deflate keeps the bytes proportional to the rows.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 0);
    z.resize(size / 2);
    std::vector<uint8_t> file = TPngBuilder().Ihdr(64, 64, 8, 6).Chunk("IDAT", z).Bytes();

    TWorkspace ws;
    PrepareWorkspace(ws);
    TWorkspaceIO io(&ws);
    io.LoadPngData(file);
    EXPECT_TRUE(io.IoAborted);
    const TPixelImage& img = ws.Image();
    ASSERT_EQ(img.Width(), 64);
    ASSERT_EQ(img.Height(), 64);
    ASSERT_TRUE(img.HasAlpha());
    EXPECT_FALSE(img.FullyOpaque());
    EXPECT_EQ(img.Pixel(10, 5), (ColourTriple{15, 15, 15}));
    EXPECT_EQ(img.AlphaAt(10, 5), 15);
}

// What a load records beyond the pixels: the background colour of the moment, a palette only
// for palette files, and the path; a missing file throws with its path and keeps IoAborted set.
TEST(PngRead, RecordsAndFailures) {
    TWorkspace ws;
    PrepareWorkspace(ws);
    TWorkspaceIO io(&ws);
    io.LoadPngFile(SuiteDir / "basn3p08.png");
    EXPECT_EQ(io.Params.ColorTableCount, 256);
    ws.SetBackground(0x00010203);
    io.LoadImageFile(SuiteDir / "basn2c08.png");
    EXPECT_FALSE(io.IoAborted);
    EXPECT_EQ(io.Params.ColorTableCount, 0);
    EXPECT_TRUE(io.Params.ColorTable.empty());
    EXPECT_EQ(io.Params.PngBackColor, (ColourTriple{0x01, 0x02, 0x03}));

    fs::path missing = fs::temp_directory_path() / "png_read_test_missing.png";
    try {
        io.LoadPngFile(missing);
        ADD_FAILURE() << "no exception";
    } catch (const TFileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos);
    }
    EXPECT_TRUE(io.IoAborted);
    EXPECT_EQ(ws.Image().Width(), 32);

    // A text file named .png: previous pixels kept, alpha plane dropped.
    PrepareWorkspace(ws);
    fs::path text = fs::temp_directory_path() / "png_read_test_text.PNG";
    std::ofstream(text) << "not a picture";
    io.LoadImageFile(text);
    EXPECT_TRUE(io.IoAborted);
    EXPECT_EQ(io.Params.FormatCode, FormatPng);
    ExpectUntouched(ws);
    fs::remove(text);

    // Without a workspace nothing is decoded.
    TWorkspaceIO detached;
    detached.LoadPngData(ReadWholeFile(SuiteDir / "basn2c08.png"));
    EXPECT_TRUE(detached.IoAborted);
}
