// Files in and out without loss: atomic writes, bounded reads, readers chosen by signature, and
// failures that say why.

#include "bmp_test_support.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace imaging {
namespace {

namespace fs = std::filesystem;
using namespace imaging::testing;

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("imaging_safety_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<uint8_t> ReadBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// A sink that fails (as a full disk does) once `limit` bytes went through.
class TFailingSink : public TByteSink {
public:
    TFailingSink(TByteSink& inner, size_t limit) : inner_(inner), limit_(limit) {}
    bool Write(const void* data, size_t size) override {
        if (written_ + size > limit_) return false;
        written_ += size;
        return inner_.Write(data, size);
    }
    uint64_t Tell() const override { return inner_.Tell(); }
    bool Seek(uint64_t position) override { return inner_.Seek(position); }

private:
    TByteSink& inner_;
    size_t limit_;
    size_t written_ = 0;
};

TEST_F(FileSafety, AnAtomicFileReplacesTheOldOneOnlyWhenWhole) {
    const fs::path path = dir_ / "out.png";
    WriteBytes(path, {'o', 'l', 'd'});
    {
        TAtomicFile file(path);
        ASSERT_TRUE(file.Sink().Write("new bytes", 9));
        // Until the commit the final name keeps its old content; the bytes go to a hidden
        // temporary file beside it.
        EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(file.TemporaryPath().parent_path(), path.parent_path());
        EXPECT_EQ(file.TemporaryPath().filename().string().rfind(".out.png.", 0), 0u);
        EXPECT_EQ(file.TemporaryPath().extension(), ".tmp");
        ASSERT_TRUE(file.Commit()) << file.ErrorText();
    }
    EXPECT_EQ(ReadBytes(path).size(), 9u);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.png"});

    // Dropped without commit (a failed write, an exception): the old file stays, no trace.
    {
        TAtomicFile file(path);
        file.Sink().Write("partial", 7);
    }
    EXPECT_EQ(ReadBytes(path).size(), 9u);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.png"});
}

TEST_F(FileSafety, AFailedSaveLeavesTheOldOutputAndNoTemporaryFile) {
    TWorkspace ws(40, 30, 0x123456);
    TWorkspaceIO io(&ws);
    io.Params.SampleBits = 24;
    io.Params.SampleCount = 3;
    const fs::path path = dir_ / "keep.png";
    io.SavePngFile(path);
    ASSERT_FALSE(io.IoAborted);
    const std::vector<uint8_t> good = ReadBytes(path);

    // The same encoder through a sink that runs short part-way, as a full disk does.
    ws.Image().SetColour(3, 3, 0xFFFFFF);
    {
        TAtomicFile file(path);
        TFailingSink failing(file.Sink(), 100);
        io.SavePngTo(failing);
        EXPECT_TRUE(io.IoAborted);
    }
    EXPECT_EQ(ReadBytes(path), good);
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.png"});

    // A folder in the way is a creation failure that names the file and the reason.
    fs::create_directories(dir_ / "taken.png");
    try {
        io.SavePngFile(dir_ / "taken.png");
        FAIL() << "no exception";
    } catch (const TFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("taken.png"), std::string::npos);
    }
}

#ifndef _WIN32
TEST_F(FileSafety, AWriteFailureCarriesTheSystemsReason) {
    // /dev/full fails every write with ENOSPC, as a full disk does.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TFileSink sink("/dev/full");
    std::vector<uint8_t> bytes(1 << 16, 7);
    bool ok = sink.Write(bytes.data(), bytes.size());
    ok = sink.Close() && ok;
    EXPECT_FALSE(ok);
    EXPECT_EQ(sink.ErrorText(), std::generic_category().message(ENOSPC));
}
#endif

TEST_F(FileSafety, ReadersAreChosenBySignatureThenByExtension) {
    // A BMP named .PNG, a PNG named .bmp: each is read for what it is.
    TWorkspace source(5, 4, 0x00FF00);
    TWorkspaceIO writer(&source);
    writer.Params.SampleBits = 24;
    writer.Params.SampleCount = 3;
    writer.SaveBmpFile(dir_ / "bmp.PNG");
    writer.SavePngFile(dir_ / "png.bmp");
    for (auto [name, format] : {std::pair{"bmp.PNG", FormatBmp}, std::pair{"png.bmp", FormatPng}}) {
        TWorkspace ws(1, 1);
        TWorkspaceIO io(&ws);
        io.LoadImageFile(dir_ / name);
        EXPECT_FALSE(io.IoAborted) << name << ": " << io.Failure.Text();
        EXPECT_EQ(io.Params.FormatCode, format) << name;
        EXPECT_EQ(ws.Image().Width(), 5) << name;
    }
    // No known signature: the extension chooses, and its reader says what is wrong.
    WriteBytes(dir_ / "text.png", {'h', 'e', 'l', 'l', 'o'});
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    io.LoadImageFile(dir_ / "text.png");
    EXPECT_TRUE(io.IoAborted);
    EXPECT_EQ(io.Failure.Text(), "not a PNG file");
}

TEST_F(FileSafety, DecodeFailuresSayWhy) {
    TCraftedBmp bmp;
    std::vector<uint8_t> whole = bmp.Bytes();
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 20);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        TIoFailure Kind;
        const char* Text;
    } cases[] = {
        {"empty.bmp", {}, TIoFailure::EmptyFile, "the file is empty"},
        {"empty.png", {}, TIoFailure::EmptyFile, "the file is empty"},
        {"cut.bmp", cut, TIoFailure::Truncated, "truncated data (in the info header)"},
        {"word.bmp", {'B', 'A', 'D', '!'}, TIoFailure::WrongSignature, "not a BMP file"},
        {"word.xyz", {'X', 'Y', 'Z', '2', 0, 0}, TIoFailure::WrongSignature, "not an XYZ file"},
        {"note.txt", {'h', 'i'}, TIoFailure::UnknownFormat, "not a BMP, PNG or XYZ picture"},
        {"short.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
         TIoFailure::Truncated, "truncated data"},
    };
    for (const auto& c : cases) {
        WriteBytes(dir_ / c.Name, c.Bytes);
        TWorkspace ws(1, 1);
        TWorkspaceIO io(&ws);
        io.LoadImageFile(dir_ / c.Name);
        EXPECT_TRUE(io.IoAborted) << c.Name;
        EXPECT_EQ(io.Failure.Kind, c.Kind) << c.Name;
        EXPECT_EQ(io.Failure.Text(), c.Text) << c.Name;
    }
}

TEST_F(FileSafety, AFileLargerThanAnyPictureIsRefusedWithoutReadingIt) {
    const fs::path path = dir_ / "huge.bmp";
    WriteBytes(path, TCraftedBmp().Bytes());
    // Sparse: costs no disk, and would take 257 MiB of memory if it were read.
    fs::resize_file(path, MaxFileBytes + (1 << 20));
    TWorkspace ws(1, 1);
    TWorkspaceIO io(&ws);
    io.LoadImageFile(path);
    EXPECT_TRUE(io.IoAborted);
    EXPECT_EQ(io.Failure.Kind, TIoFailure::FileTooLarge);
    EXPECT_NE(io.Failure.Text().find("larger than 256 MiB"), std::string::npos);
    bool tooLarge = false;
    EXPECT_TRUE(ReadWholeFile(path, &tooLarge).empty());
    EXPECT_TRUE(tooLarge);
}

} // namespace
} // namespace imaging
