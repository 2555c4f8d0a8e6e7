#pragma once
// TWorkspaceIO: reads BMP, PNG and XYZ files into a workspace's image and writes the image as
// BMP or PNG, recording what it found in its parameter record TFileParams.
//
// Outcome of a load or save: the image, TFileParams and IoAborted (set when the most recent
// load or save failed to decode or to write). A file that cannot be opened or created throws
// TFileError, whose message names the path; a PNG that libpng cannot build throws
// TFileError("Error on creating PNG"). Decoders never read or write outside their buffers and
// refuse sizes beyond size_limits.h before allocating.

#include "imaging/colour.h"
#include "imaging/pixel_image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace imaging {

class TWorkspace;

enum TBmpHeaderKind : uint8_t { bmpInfoOther, bmpInfo40, bmpCoreOS2, bmpInfoOS2 };
enum TBmpPacking : uint8_t { bmpUncompressed, bmpRLE };
enum TPngRowFilter : uint8_t { pngFilterNone, pngFilterSub, pngFilterPaeth };

inline constexpr uint32_t FormatNone = 0;
inline constexpr uint32_t FormatBmp = 5;
inline constexpr uint32_t FormatPng = 8;
// RPG Maker 2000's own picture format (not one of the old program's codes).
inline constexpr uint32_t FormatXyz = 100;

// Dots per inch that replaces any resolution below 2 after a load.
inline constexpr int32_t DefaultResolution = 300;
// Resolution of a newly made record (the screen's usual dots per inch).
inline constexpr int32_t ViewResolution = 96;

struct TFileParams {
    int32_t SampleBits = 8;
    int32_t SampleCount = 3;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t ResolutionX = ViewResolution;
    int32_t ResolutionY = ViewResolution;
    uint32_t FormatCode = FormatNone;
    TBmpHeaderKind BmpHeaderKind = bmpInfo40;
    TBmpPacking BmpPacking = bmpUncompressed;
    bool PngInterlaced = false;
    ColourTriple PngBackColor{};
    TPngRowFilter PngRowFilter = pngFilterNone;
    int32_t PngDeflateLevel = 5;
    std::filesystem::path SourcePath;
    std::vector<ColourTriple> ColorTable; // blue, green, red entries
    int32_t ColorTableCount = 0;

    // Releases the colour table.
    void ClearColorTable() {
        ColorTable.clear();
        ColorTableCount = 0;
    }
};

// A file that cannot be opened or created, or a PNG that libpng cannot build.
class TFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the writers put their bytes. Write returns false on a short write.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual bool Write(const void* data, size_t size) = 0;
    virtual uint64_t Tell() const = 0;
    virtual bool Seek(uint64_t position) = 0;
};

// Bytes into memory; `limit` simulates a full disk (writes past it are short).
class TMemorySink : public TByteSink {
public:
    explicit TMemorySink(size_t limit = SIZE_MAX) : limit_(limit) {}
    bool Write(const void* data, size_t size) override;
    uint64_t Tell() const override { return pos_; }
    bool Seek(uint64_t position) override;
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    size_t limit_;
};

// Bytes into a file created (or replaced) at construction; throws TFileError naming the path
// when it cannot be created.
class TFileSink : public TByteSink {
public:
    explicit TFileSink(const std::filesystem::path& path);
    ~TFileSink() override;
    TFileSink(const TFileSink&) = delete;
    TFileSink& operator=(const TFileSink&) = delete;
    bool Write(const void* data, size_t size) override;
    uint64_t Tell() const override;
    bool Seek(uint64_t position) override;
    // Flushes and closes; false when the flush was short.
    bool Close();

private:
    std::FILE* file_ = nullptr;
};

// Opens a file (throws TFileError naming the path when it cannot be opened) and reads it
// whole. Files above MaxFileBytes throw as well: no picture of this system comes near that.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);
inline constexpr uint64_t MaxFileBytes = uint64_t{1} << 30;

class TWorkspaceIO {
public:
    // Attaches to `workspace` (may be null: loads and PNG saves then do nothing).
    explicit TWorkspaceIO(TWorkspace* workspace = nullptr);

    TWorkspace* Workspace() const { return workspace_; }
    void AttachTo(TWorkspace* workspace);

    TFileParams Params;
    bool IoAborted = false;

    // Chooses the reader by extension, without regard to case: .bmp .dib .rle -> BMP, .png ->
    // PNG, .xyz -> XYZ. Other extensions: SourcePath cleared, FormatCode 0, IoAborted set.
    // An empty path sets IoAborted only.
    void LoadImageFile(const std::filesystem::path& path);
    void LoadBmpFile(const std::filesystem::path& path);
    void LoadPngFile(const std::filesystem::path& path);
    void LoadXyzFile(const std::filesystem::path& path);

    // The same decoders over bytes already in memory (what the file loaders call once the file
    // is read; the fuzz targets use them directly). `sourcePath` is recorded as SourcePath.
    void LoadBmpData(std::span<const uint8_t> data, const std::filesystem::path& sourcePath = {});
    void LoadPngData(std::span<const uint8_t> data, const std::filesystem::path& sourcePath = {});
    void LoadXyzData(std::span<const uint8_t> data, const std::filesystem::path& sourcePath = {});

    void SaveBmpFile(const std::filesystem::path& path);
    void SavePngFile(const std::filesystem::path& path);
    // The encoders into any sink (a save is: create the file, then encode into it).
    void SaveBmpTo(TByteSink& sink);
    void SavePngTo(TByteSink& sink);

private:
    // Common steps 1-2 of every load: IoAborted set, per-file data reset.
    void BeginLoad();
    // Common steps 1-6 once the bytes are in memory: the image to decode into, its alpha plane
    // removed and IoAborted cleared; null (IoAborted left set) without a workspace.
    TPixelImage* BeginDecode();
    // Common steps 9-11: resolution floor, SourcePath, FormatCode, refresh.
    void EndLoad(const std::filesystem::path& sourcePath, uint32_t formatCode);

    TWorkspace* workspace_ = nullptr;
};

// Rounds to nearest with halves to even (the resolution arithmetic of both formats).
int32_t RoundHalfEven(double value);

} // namespace imaging
