#pragma once
// TWorkspaceIO: reads BMP, PNG and XYZ files into a workspace's image and writes the image as
// BMP or PNG, recording what it found in its parameter record TFileParams.
//
// Outcome of a load or save: the image, TFileParams, and one result, TIoError (a reason and a
// message), which every load and save returns and also keeps as Failure, with IoAborted set
// when the most recent load or save failed. Most failures are only recorded so: a picture that
// cannot be decoded, a write that fell short. Two are also thrown, as the TFileError that
// carries the same result: a file that cannot be opened, read or created (the message names the
// path and the system's reason) and a PNG that libpng cannot build ("Error on creating PNG").
// Decoders never read or write outside their buffers and refuse sizes beyond the load's limit
// (size_limits.h) before allocating, so that the allocation's own check (std::length_error) is
// only a guard for callers that skip the limit. Saves to a file are atomic (TAtomicFile): the
// file is replaced whole or left as it was.

#include "imaging/colour.h"
#include "imaging/pixel_image.h"
#include "imaging/resolution.h"
#include "imaging/size_limits.h"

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

// Why a load or save failed. The messages are built from the kind and, where it says more, the
// detail (the decoder's or the operating system's own words).
enum class TIoFailure : uint8_t {
    None,
    EmptyFile,      // the file holds no byte
    FileTooLarge,   // the file is larger than MaxFileBytes
    UnknownFormat,  // neither a known signature nor a known extension
    WrongSignature, // the format's signature is missing ("not a PNG file")
    Truncated,      // the data ends before the picture does
    TooLarge,       // the picture exceeds the load's size limit
    Unsupported,    // a variant of the format this reader does not decode
    Damaged,        // the data contradicts itself (bad CRC, bad compressed stream...)
    WriteFailed,    // a write, flush or replace of the output failed (detail: the system's reason)
    FileAccess,     // the file cannot be opened, read or created (detail: the whole message)
    EncoderFailed,  // libpng cannot build the PNG
};

// The result of a load or save of the codecs: Kind None when it succeeded.
struct TIoError {
    TIoFailure Kind = TIoFailure::None;
    // The particulars: the format name for WrongSignature, the sizes for TooLarge, the message
    // naming the file for FileAccess, the decoder's or system's message otherwise; may be empty.
    std::string Detail;

    bool Failed() const { return Kind != TIoFailure::None; }
    // A short text for messages: "not a PNG file", "truncated data", "16385 x 4 pixels exceeds
    // the limit of ...", "No space left on device", "Cannot open file "x.png": ...",
    // "Error on creating PNG".
    std::string Text() const;
};

// The TooLarge failure of a width x height picture against `limit`.
TIoError TooLargeError(int64_t width, int64_t height, TSizeLimit limit);

// The failures of the codecs that are thrown: a file that cannot be opened, read or created
// (FileAccess), a PNG that libpng cannot build (EncoderFailed). what() is the result's Text().
class TFileError : public std::runtime_error {
public:
    explicit TFileError(TIoError error)
        : std::runtime_error(error.Text()), error_(std::move(error)) {}
    const TIoError& Error() const { return error_; }

private:
    TIoError error_;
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
    // The system's reason for the first failed write, flush or close; empty when none failed.
    const std::string& ErrorText() const { return error_; }

private:
    friend class TAtomicFile;
    TFileSink() = default;
    bool Fail();

    std::FILE* file_ = nullptr;
    std::string error_;
};

// A file written whole or not at all: the bytes go to a new temporary file in the same folder
// (a hidden name ending in ".tmp"), which Commit() flushes and closes, then renames over `path`
// (MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows). Without a successful Commit() the
// temporary file is removed and `path` keeps what it held, also when the write failed part-way.
// Reusable by any writer: the converter's outputs, the tool's exchange files.
class TAtomicFile {
public:
    // Creates the temporary file; throws TFileError naming `path` and the system's reason.
    explicit TAtomicFile(const std::filesystem::path& path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    TByteSink& Sink() { return sink_; }
    // Flushes, closes and replaces the final file. False (the temporary file removed, the final
    // file untouched) when a write failed before or any of these steps fails; ErrorText() says
    // why.
    bool Commit();
    const std::string& ErrorText() const;
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

private:
    void Discard();

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    TFileSink sink_;
    std::string error_;
    bool committed_ = false;
};

// Files larger than this are refused without being read: no picture of this system comes near
// it, and reading it whole would take that much memory.
inline constexpr uint64_t MaxFileBytes = uint64_t{256} << 20;

// Opens a file (throws TFileError naming the path and the system's reason when it cannot be
// opened or read) and reads it whole. A file above MaxFileBytes is refused from its size alone:
// `tooLarge` (when given) is set and nothing is returned; without `tooLarge` it throws.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, bool* tooLarge = nullptr);

class TWorkspaceIO {
public:
    // Attaches to `workspace` (may be null: loads and PNG saves then do nothing).
    explicit TWorkspaceIO(TWorkspace* workspace = nullptr);

    TWorkspace* Workspace() const { return workspace_; }
    void AttachTo(TWorkspace* workspace);

    TFileParams Params;
    // Set when the most recent load or save failed (also without a workspace to load into).
    bool IoAborted = false;
    // The result of the most recent load or save (Kind None when it succeeded), as returned.
    TIoError Failure;
    // The largest picture a load accepts; a larger one fails with TIoFailure::TooLarge before
    // anything is allocated. The converter's sources: ConvertibleSize; the tool's results,
    // twice as large: EngineSize.
    TSizeLimit Limit = ConvertibleSize;
    // True: the PNG saves write the workspace's picture doubled by pixel repetition (every pixel
    // a block of 2 x 2, alpha alike), the file that saving it after a Resample with rfNone would
    // give (GreyTransparent first), without making the doubled picture. BMP saves ignore it.
    bool SaveDoubled = false;

    // Reads the file and chooses the reader by its signature ("BM", the PNG signature, "XYZ1");
    // only when the signature is none of these, by the extension, without regard to case: .bmp
    // .dib .rle -> BMP, .png -> PNG, .xyz -> XYZ. Neither: SourcePath cleared, FormatCode 0,
    // IoAborted set. An empty path sets IoAborted only.
    const TIoError& LoadImageFile(const std::filesystem::path& path);
    const TIoError& LoadBmpFile(const std::filesystem::path& path);
    const TIoError& LoadPngFile(const std::filesystem::path& path);
    const TIoError& LoadXyzFile(const std::filesystem::path& path);

    // The same decoders over bytes already in memory (what the file loaders call once the file
    // is read; the fuzz targets use them directly). `sourcePath` is recorded as SourcePath.
    const TIoError& LoadBmpData(std::span<const uint8_t> data,
                                const std::filesystem::path& sourcePath = {});
    const TIoError& LoadPngData(std::span<const uint8_t> data,
                                const std::filesystem::path& sourcePath = {});
    const TIoError& LoadXyzData(std::span<const uint8_t> data,
                                const std::filesystem::path& sourcePath = {});

    const TIoError& SaveBmpFile(const std::filesystem::path& path);
    const TIoError& SavePngFile(const std::filesystem::path& path);
    // The encoders into any sink (a save is: create the file, then encode into it). A short
    // write fails with WriteFailed.
    const TIoError& SaveBmpTo(TByteSink& sink);
    const TIoError& SavePngTo(TByteSink& sink);

private:
    // Common steps 1-2 of every load: IoAborted set, Failure cleared, per-file data reset.
    void BeginLoad();
    // Reads `path` for a load; empty with IoAborted and Failure set when it is empty or too
    // large (the file is then not read).
    std::vector<uint8_t> ReadForLoad(const std::filesystem::path& path);
    // Records a failed decode: IoAborted and Failure.
    void FailLoad(TIoError error);
    // A load of the file `path` in the format `formatCode` through `decode`.
    using TDecoder = const TIoError& (TWorkspaceIO::*)(std::span<const uint8_t>,
                                                       const std::filesystem::path&);
    const TIoError& LoadFile(const std::filesystem::path& path, uint32_t formatCode,
                             TDecoder decode);
    // The end of an encoder's save into a sink: a short write (IoAborted) recorded as
    // WriteFailed unless a reason is already there; the result returned.
    const TIoError& EndEncode();
    // A save into the file `path` through `encode`, atomically; a file that cannot be created
    // is recorded and thrown on, a failed write recorded with the system's reason.
    const TIoError& SaveFile(const std::filesystem::path& path,
                             const TIoError& (TWorkspaceIO::*encode)(TByteSink&));
    // Common steps 1-6 once the bytes are in memory: the image to decode into, its alpha plane
    // removed and IoAborted cleared; null (IoAborted left set) without a workspace.
    TPixelImage* BeginDecode();
    // Common steps 9-11: resolution floor, SourcePath, FormatCode, refresh.
    void EndLoad(const std::filesystem::path& sourcePath, uint32_t formatCode);

    TWorkspace* workspace_ = nullptr;
};

} // namespace imaging
