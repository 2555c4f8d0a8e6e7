// The 2xsai program as the converter uses it: BMP in, 24-bit BMP of twice the size out, the row
// placement with and without --plain, and the exit status of every failure.

#include "test_support.h"
#include "tools/2xsai/super2xsai.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace twoxsai::test {
namespace {

using imaging::ColourTriple;
using imaging::TPixelImage;

// Dark and Bright alone make the two-colour pictures of the bright-row and exit-status tests; all
// four make the pictures of the size test.
const ColourTriple Dark{10, 20, 30}, Bright{250, 240, 230}, Moss{40, 120, 60}, Sky{230, 180, 90};

// Writes a picture as BMP: 8-bit palette when `paletted`, else 24-bit.
void WriteBmp(const TPixelImage& picture, const std::filesystem::path& path, bool paletted) {
    imaging::TWorkspace workspace;
    workspace.Image() = picture;
    workspace.Refresh();
    imaging::TWorkspaceIO io(&workspace);
    // Eight bits with one sample asks SaveBmpFile for a paletted file, 24 bits with three samples
    // for a true-colour one, so the tool is run on both kinds of input.
    io.Params.SampleBits = paletted ? 8 : 24;
    io.Params.SampleCount = paletted ? 1 : 3;
    io.SaveBmpFile(path);
    // An ASSERT in a void helper returns only from the helper; the failure is still recorded for
    // the calling test.
    ASSERT_FALSE(io.IoAborted);
}

TPixelImage ReadBmp(const std::filesystem::path& path) {
    imaging::TWorkspace workspace;
    imaging::TWorkspaceIO io(&workspace);
    io.LoadBmpFile(path);
    // An empty image marks a failed read for the comparisons below.
    if (io.IoAborted) return {};
    return workspace.Image();
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t LittleEndian(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t value = 0;
    // Takes `size` bytes from `at` onward, last byte first, so the byte at at + size - 1 ends up
    // most significant; bytes 40 0 0 0 give 40. at() throws when the file is too short.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(at + i);
    return value;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ToolTest : public testing::Test {
protected:
    // Runs the tool with `arguments` (already quoted) in the scratch folder; keeps its output.
    int RunTool(const std::string& arguments) {
#ifdef _WIN32
        const std::string changeFolder = "cd /d "; // the scratch folder may be on another drive
#else
        const std::string changeFolder = "cd ";
#endif
        // Absolute: "/folder/tool" would be read on the scratch folder's drive on Windows.
        const std::string tool = std::filesystem::absolute(TWOXSAI_TOOL).string();
        // The tool runs in the scratch folder so the relative names in `arguments` resolve there;
        // its stdout and stderr go to files that Stdout and Stderr read back.
        const std::string command = changeFolder + ShellQuoted(folder_.Path().string()) + " && " +
                                    ShellQuoted(tool) + " " + arguments + " >" +
                                    ShellQuoted((folder_ / "stdout.txt").string()) + " 2>" +
                                    ShellQuoted((folder_ / "stderr.txt").string());
        // The status is the tool's own, unless the cd fails first and ends the && chain.
        return RunCommand(command);
    }
    std::string Stdout() const {
        return ReadText(folder_ / "stdout.txt");
    }
    std::string Stderr() const {
        return ReadText(folder_ / "stderr.txt");
    }
    std::filesystem::path Path(const std::string& name) const {
        return folder_ / name;
    }

    // Each test gets its own folder, created with the fixture and removed with it.
    TScratchFolder folder_;
};

TEST_F(ToolTest, WritesA24BitBmpOfTwiceTheSize) {
    const struct {
        int32_t Width, Height;
        bool Paletted;
    } cases[] = {{1, 1, true}, {3, 2, false}, {5, 7, true}, {48, 68, false}, {97, 776, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) +
                     (c.Paletted ? " paletted" : " 24-bit"));
        TPixelImage source = RandomPicture(c.Width, c.Height, {Dark, Bright, Moss, Sky}, 3);
        WriteBmp(source, Path("temp.bmp"), c.Paletted);

        // With -e 3 the output must equal the filter's result moved up by AlignRows.
        ASSERT_EQ(RunTool("temp.bmp Result.bmp -e 3"), 0) << Stderr();
        const std::vector<uint8_t> bytes = FileBytes(Path("Result.bmp"));
        // 54 bytes are the 14-byte file header and the 40-byte information header whose fields are
        // read below.
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(LittleEndian(bytes, 14, 4), 40u);                    // header size
        EXPECT_EQ(LittleEndian(bytes, 18, 4), uint32_t(2 * c.Width));  // width
        EXPECT_EQ(LittleEndian(bytes, 22, 4), uint32_t(2 * c.Height)); // height, bottom-up
        EXPECT_EQ(LittleEndian(bytes, 28, 2), 24u);                    // bits per pixel
        EXPECT_EQ(LittleEndian(bytes, 30, 4), 0u);                     // uncompressed

        TPixelImage expected = Super2xSaI(source);
        // Copied before AlignRows changes `expected` in place, so the --plain run can be checked
        // against the filter's own placement.
        TPixelImage plainExpected = expected;
        AlignRows(expected);
        EXPECT_TRUE(imaging::SamePixels(ReadBmp(Path("Result.bmp")), expected));

        ASSERT_EQ(RunTool("temp.bmp Result.bmp --plain"), 0) << Stderr();
        EXPECT_TRUE(imaging::SamePixels(ReadBmp(Path("Result.bmp")), plainExpected));
    }
}

TEST_F(ToolTest, BrightRowLandsOneRowHigherThanTheFilterPutsIt) {
    // Plain pixel doubling would put source row y on rows 2y and 2y + 1.
    for (int32_t y : {1, 3, 6}) {
        for (bool plain : {true, false}) {
            SCOPED_TRACE("row " + std::to_string(y) + (plain ? " --plain" : ""));
            TPixelImage source(9, 8);
            source.FillColour(imaging::ToColour(Dark));
            for (int32_t x = 0; x < 9; ++x)
                source.Pixel(x, y) = Bright;
            WriteBmp(source, Path("in.bmp"), true);
            ASSERT_EQ(RunTool(std::string("in.bmp out.bmp") + (plain ? " --plain" : "")), 0);
            TPixelImage result = ReadBmp(Path("out.bmp"));
            ASSERT_EQ(result.Height(), 16);
            // For y = 3, --plain gives bright rows 5 and 6 (2y - 1 and 2y, as the filter places
            // them), and without it the rows move up to 4 and 5; for y = 1 without --plain they
            // reach rows 0 and 1.
            const int32_t first = plain ? 2 * y - 1 : 2 * y - 2;
            for (int32_t row = 0; row < 16; ++row) {
                // Every other row must stay exactly Dark, so any blend that spills beyond the two
                // rows fails.
                const ColourTriple expected = row == first || row == first + 1 ? Bright : Dark;
                for (int32_t x = 0; x < 18; ++x)
                    ASSERT_EQ(result.Pixel(x, row), expected) << "at (" << x << ", " << row << ")";
            }
        }
    }
}

TEST_F(ToolTest, ExitStatusTellsWhetherTheOutputWasWritten) {
    WriteBmp(RandomPicture(6, 4, {Dark, Bright}, 1), Path("good.bmp"), true);
    {
        // Text under a .bmp name and a real BMP cut off after 60 bytes make the tool judge the
        // contents, not the file name.
        std::ofstream(Path("text.bmp")) << "This is not a picture.\n";
        std::vector<uint8_t> bytes = FileBytes(Path("good.bmp"));
        bytes.resize(60); // the headers and a little of the palette
        std::ofstream(Path("short.bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const struct {
        const char* Arguments;
        int Status;
    } cases[] = {
        {"", 2},
        {"good.bmp", 2},
        {"good.bmp out.bmp extra.bmp", 2},
        {"good.bmp out.bmp -e 2", 2},
        {"good.bmp out.bmp -e", 2},
        {"good.bmp out.bmp --bogus", 2},
        {"missing.bmp out.bmp", 1},
        {"text.bmp out.bmp", 1},
        {"short.bmp out.bmp", 1},
        {"good.bmp no-such-folder/out.bmp", 1},
        {"good.bmp out.bmp -e 3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("arguments \"") + c.Arguments + "\"");
        // Removed before each run so the existence check shows whether this run wrote the file.
        std::filesystem::remove(Path("out.bmp"));
        EXPECT_EQ(RunTool(c.Arguments), c.Status);
        // Each failing case must leave no output file, and the successful call must leave one.
        EXPECT_EQ(std::filesystem::exists(Path("out.bmp")), c.Status == 0);
        if (c.Status != 0) {
            EXPECT_FALSE(Stderr().empty());
        }
    }

    // Run again on its own so that Stderr holds this call's message, which must name -e 3.
    EXPECT_EQ(RunTool("good.bmp out.bmp -e 2"), 2);
    EXPECT_NE(Stderr().find("-e 3"), std::string::npos) << Stderr();
    // --help succeeds and prints its usage on stdout.
    EXPECT_EQ(RunTool("--help"), 0);
    EXPECT_NE(Stdout().find("Usage: 2xsai INPUT.bmp OUTPUT.bmp"), std::string::npos);
}

TEST_F(ToolTest, PlainOutputMatchesFfmpegOnTheSameFile) {
    if (!FfmpegAvailable()) GTEST_SKIP() << "ffmpeg with the super2xsai filter is not installed";
    TPixelImage source = RandomPicture(45, 31, {Dark, Bright, Moss}, 11);
    WriteBmp(source, Path("in.bmp"), true);
    ASSERT_EQ(RunTool("in.bmp out.bmp --plain"), 0) << Stderr();
    // ffmpeg reads the same BMP the tool read, and its raw bgr24 output is read back as 90 x 62,
    // twice 45 x 31.
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuoted(Path("in.bmp").string()) +
                         " -vf super2xsai -f rawvideo -pix_fmt bgr24 " +
                         ShellQuoted(Path("ffmpeg.raw").string())),
              0);
    TDifference difference =
        Compare(ReadBmp(Path("out.bmp")), ReadRawBgr(Path("ffmpeg.raw"), 90, 62), 2);
    // No exception for narrow pictures is needed here: with 45 columns even the outermost rows and
    // columns must agree.
    EXPECT_EQ(difference.Pixels, 0)
        << "the first difference is at (" << difference.FirstX << ", " << difference.FirstY << ")";
}

} // namespace
} // namespace twoxsai::test
