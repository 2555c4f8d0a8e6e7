// The parts of TWorkspaceIO that all formats share: files in and out, the choice of reader, and
// the common steps around every decode. The decoders and encoders live in bmp_reader.cpp,
// bmp_writer.cpp, png_reader.cpp, png_writer.cpp and xyz_io.cpp.

#include "imaging/workspace_io.h"

#include "imaging/workspace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include "platform/windows_api.h"
#else
#include <unistd.h>
#endif

namespace imaging {

namespace {

// UTF-8 on every platform (string() would be the ANSI code page with some Windows compilers).
std::string Quoted(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return "\"" + std::string(name.begin(), name.end()) + "\"";
}

std::FILE* OpenFile(const std::filesystem::path& path, bool forWriting) {
#ifdef _WIN32
    return _wfopen(path.c_str(), forWriting ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
#endif
}

// The system's text for the error number of the last failed C library call.
std::string SystemReason(int error) {
    return std::generic_category().message(error);
}

// A name for a temporary file that no other writer picks at the same moment: the process, a
// counter and the clock.
std::string UniqueSuffix() {
    static std::atomic<uint64_t> counter{0};
#ifdef _WIN32
    const uint64_t process = static_cast<uint64_t>(_getpid());
#else
    const uint64_t process = static_cast<uint64_t>(getpid());
#endif
    const uint64_t now = static_cast<uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mixed = (process << 32) ^ now ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (int i = 0; i < 10; ++i, mixed /= 36)
        out += digits[mixed % 36];
    return out;
}

// Creates `path` for writing, failing when it exists already. Null with errno set on failure.
std::FILE* CreateNewFile(const std::filesystem::path& path) {
#ifdef _WIN32
    int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) ::close(fd);
#endif
    return file;
}

// Replaces `to` by `from`. The system's reason when it fails.
std::optional<std::string> ReplaceFile(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return std::nullopt;
    return std::system_category().message(static_cast<int>(GetLastError()));
#else
    if (std::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
    return SystemReason(errno);
#endif
}

std::string LowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

uint32_t FormatOfExtension(const std::filesystem::path& path) {
    std::string ext = LowerExtension(path);
    if (ext == ".bmp" || ext == ".dib" || ext == ".rle") return FormatBmp;
    if (ext == ".png") return FormatPng;
    if (ext == ".xyz") return FormatXyz;
    return FormatNone;
}

// The format whose signature the bytes begin with; FormatNone for none.
uint32_t FormatOfSignature(std::span<const uint8_t> bytes) {
    static constexpr uint8_t Png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr uint8_t Xyz[4] = {'X', 'Y', 'Z', '1'};
    if (bytes.size() >= sizeof Png && std::memcmp(bytes.data(), Png, sizeof Png) == 0)
        return FormatPng;
    if (bytes.size() >= sizeof Xyz && std::memcmp(bytes.data(), Xyz, sizeof Xyz) == 0)
        return FormatXyz;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return FormatBmp;
    return FormatNone;
}

// A file that cannot be opened, read or created: `message` names it and says why.
[[noreturn]] void ThrowFileAccess(std::string message) {
    throw TFileError({TIoFailure::FileAccess, std::move(message)});
}

} // namespace

std::string TIoError::Text() const {
    switch (Kind) {
    case TIoFailure::None:
        return {};
    case TIoFailure::EmptyFile:
        return "the file is empty";
    case TIoFailure::FileTooLarge:
        return "the file is larger than " + std::to_string(MaxFileBytes >> 20) +
               " MiB, more than any picture";
    case TIoFailure::UnknownFormat:
        return "not a BMP, PNG or XYZ picture";
    case TIoFailure::WrongSignature:
        if (Detail.empty()) return "not a picture";
        return (Detail == "XYZ" ? "not an " : "not a ") + Detail + " file";
    case TIoFailure::Truncated:
        return Detail.empty() ? "truncated data" : "truncated data (" + Detail + ")";
    case TIoFailure::TooLarge:
        return Detail.empty() ? "the picture is too large" : Detail;
    case TIoFailure::Unsupported:
        return "unsupported " + (Detail.empty() ? std::string("picture variant") : Detail);
    case TIoFailure::Damaged:
        return Detail.empty() ? "damaged data" : "damaged data (" + Detail + ")";
    case TIoFailure::WriteFailed:
        return Detail.empty() ? "the file could not be written" : Detail;
    case TIoFailure::FileAccess:
        return Detail;
    case TIoFailure::EncoderFailed:
        return "Error on creating PNG";
    }
    return {};
}

TIoError TooLargeError(int64_t width, int64_t height, TSizeLimit limit) {
    return {TIoFailure::TooLarge, std::to_string(width) + " \xC3\x97 " + std::to_string(height) +
                                      " pixels exceeds the limit of " + std::to_string(limit.Side) +
                                      " pixels a side and " + std::to_string(limit.Pixels) +
                                      " pixels"};
}

// --- sinks ---------------------------------------------------------------------------------

bool TMemorySink::Write(const void* data, size_t size) {
    size_t room = pos_ < limit_ ? limit_ - pos_ : 0;
    size_t n = std::min(size, room);
    if (pos_ + n > bytes_.size()) bytes_.resize(pos_ + n);
    if (n > 0) std::memcpy(bytes_.data() + pos_, data, n);
    pos_ += n;
    return n == size;
}

bool TMemorySink::Seek(uint64_t position) {
    if (position > bytes_.size()) return false;
    pos_ = static_cast<size_t>(position);
    return true;
}

TFileSink::TFileSink(const std::filesystem::path& path) : file_(OpenFile(path, true)) {
    if (!file_)
        ThrowFileAccess("Cannot create file " + Quoted(path) + ": " + SystemReason(errno));
}

TFileSink::~TFileSink() { Close(); }

bool TFileSink::Fail() {
    if (error_.empty()) error_ = SystemReason(errno != 0 ? errno : EIO);
    return false;
}

bool TFileSink::Write(const void* data, size_t size) {
    if (!file_) return false;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) return Fail();
    return true;
}

uint64_t TFileSink::Tell() const {
    if (!file_) return 0;
#ifdef _WIN32
    return static_cast<uint64_t>(_ftelli64(file_));
#else
    return static_cast<uint64_t>(ftello(file_));
#endif
}

bool TFileSink::Seek(uint64_t position) {
    if (!file_) return false;
#ifdef _WIN32
    return _fseeki64(file_, static_cast<int64_t>(position), SEEK_SET) == 0;
#else
    return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

bool TFileSink::Close() {
    if (!file_) return error_.empty();
    errno = 0;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) Fail();
    return ok && error_.empty();
}

// --- atomic files ---------------------------------------------------------------------------

TAtomicFile::TAtomicFile(const std::filesystem::path& path) : path_(path) {
    std::error_code ec;
    // A folder of that name could never be replaced by a file: say so now, not at the rename.
    if (std::filesystem::is_directory(path, ec))
        ThrowFileAccess("Cannot create file " + Quoted(path) + ": " + SystemReason(EISDIR));
    // Hidden (a leading dot) and ending in ".tmp": never listed as a picture, also when a
    // killed program leaves it behind.
    const std::u8string name = path.filename().u8string();
    for (int attempt = 0; attempt < 100 && !sink_.file_; ++attempt) {
        std::string suffix = "." + UniqueSuffix() + ".tmp";
        std::u8string temporaryName = u8"." + name + std::u8string(suffix.begin(), suffix.end());
        temporary_ = path.parent_path() / std::filesystem::path(temporaryName);
        sink_.file_ = CreateNewFile(temporary_);
        if (!sink_.file_ && errno != EEXIST) break;
    }
    if (!sink_.file_)
        ThrowFileAccess("Cannot create file " + Quoted(path) + ": " + SystemReason(errno));
}

TAtomicFile::~TAtomicFile() {
    if (!committed_) Discard();
}

void TAtomicFile::Discard() {
    sink_.Close();
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

const std::string& TAtomicFile::ErrorText() const {
    return error_.empty() ? sink_.ErrorText() : error_;
}

bool TAtomicFile::Commit() {
    if (committed_) return true;
    bool ok = sink_.ErrorText().empty();
    // Flushed to the system and closed without error: every byte is in the file. No fsync: a
    // crash of the program can no longer lose them, and syncing each of the thousands of outputs
    // of a run would make it several times slower (file systems such as ext4 also order a
    // rename that replaces a file after that file's data).
    if (ok && std::fflush(sink_.file_) != 0) ok = sink_.Fail();
    if (!sink_.Close()) ok = false;
    if (ok) {
        if (auto reason = ReplaceFile(temporary_, path_)) {
            error_ = *reason;
            ok = false;
        }
    }
    if (!ok) {
        Discard();
        return false;
    }
    committed_ = true;
    return true;
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, bool* tooLarge) {
    std::FILE* f = OpenFile(path, false);
    if (!f) ThrowFileAccess("Cannot open file " + Quoted(path) + ": " + SystemReason(errno));
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    // The size first: a file too large to be a picture is refused without reading it.
#ifdef _WIN32
    struct _stat64 status {};
    const bool known = _fstat64(_fileno(f), &status) == 0;
#else
    struct stat status {};
    const bool known = fstat(fileno(f), &status) == 0;
#endif
    const uint64_t size = known && status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
    auto refuse = [&]() -> std::vector<uint8_t> {
        if (tooLarge) {
            *tooLarge = true;
            return {};
        }
        ThrowFileAccess("File " + Quoted(path) + " is too large to be a picture");
    };
    if (tooLarge) *tooLarge = false;
    if (size > MaxFileBytes) return refuse();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    bytes.resize(got);
    // A file that grows while it is read (or whose size the system does not tell) goes on in
    // pieces, up to the bound.
    uint8_t buffer[65536];
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) break;
        if (bytes.size() + n > MaxFileBytes) return refuse();
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (std::ferror(f))
        ThrowFileAccess("Cannot read file " + Quoted(path) + ": " + SystemReason(errno));
    return bytes;
}

// --- TWorkspaceIO ---------------------------------------------------------------------------

TWorkspaceIO::TWorkspaceIO(TWorkspace* workspace) { AttachTo(workspace); }

void TWorkspaceIO::AttachTo(TWorkspace* workspace) {
    workspace_ = workspace;
    if (workspace_) {
        Params.ImageWidth = workspace_->Image().Width();
        Params.ImageHeight = workspace_->Image().Height();
    }
}

void TWorkspaceIO::BeginLoad() {
    IoAborted = true;
    Failure = {};
    // The per-file data of the record other than the BMP and PNG fields: none of the fields
    // this engine keeps belongs there, so nothing else is reset.
}

TPixelImage* TWorkspaceIO::BeginDecode() {
    BeginLoad();
    if (!workspace_) return nullptr;
    IoAborted = false;
    TPixelImage& image = workspace_->Image();
    image.RemoveAlpha();
    return &image;
}

void TWorkspaceIO::EndLoad(const std::filesystem::path& sourcePath, uint32_t formatCode) {
    if (Params.ResolutionX < 2) Params.ResolutionX = DefaultResolution;
    if (Params.ResolutionY < 2) Params.ResolutionY = DefaultResolution;
    Params.SourcePath = sourcePath;
    Params.FormatCode = formatCode;
    if (workspace_) workspace_->Refresh();
}

void TWorkspaceIO::FailLoad(TIoError error) {
    IoAborted = true;
    Failure = std::move(error);
}

const TIoError& TWorkspaceIO::EndEncode() {
    if (IoAborted && !Failure.Failed()) Failure = {TIoFailure::WriteFailed, {}};
    return Failure;
}

std::vector<uint8_t> TWorkspaceIO::ReadForLoad(const std::filesystem::path& path) {
    bool tooLarge = false;
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadWholeFile(path, &tooLarge);
    } catch (const TFileError& e) {
        // Recorded as the load's result too, then thrown on.
        FailLoad(e.Error());
        throw;
    }
    if (tooLarge)
        FailLoad({TIoFailure::FileTooLarge, {}});
    else if (bytes.empty())
        FailLoad({TIoFailure::EmptyFile, {}});
    return bytes;
}

const TIoError& TWorkspaceIO::LoadImageFile(const std::filesystem::path& path) {
    if (path.empty()) {
        IoAborted = true;
        return Failure;
    }
    BeginLoad();
    std::vector<uint8_t> bytes = ReadForLoad(path);
    // The signature decides; the extension only when the bytes begin with no known signature
    // (a mislabelled file is read for what it is).
    uint32_t format = FormatOfSignature(bytes);
    if (format == FormatNone) format = FormatOfExtension(path);
    if (bytes.empty()) {
        // Empty or too large: nothing to decode (Failure says which).
        if (format != FormatNone) EndLoad(path, format);
        return Failure;
    }
    switch (format) {
    case FormatBmp:
        LoadBmpData(bytes, path);
        break;
    case FormatPng:
        LoadPngData(bytes, path);
        break;
    case FormatXyz:
        LoadXyzData(bytes, path);
        break;
    default:
        Params.SourcePath.clear();
        Params.FormatCode = FormatNone;
        FailLoad({TIoFailure::UnknownFormat, {}});
        break;
    }
    return Failure;
}

const TIoError& TWorkspaceIO::LoadFile(const std::filesystem::path& path, uint32_t formatCode,
                                       TDecoder decode) {
    BeginLoad();
    std::vector<uint8_t> bytes = ReadForLoad(path);
    if (bytes.empty()) {
        // Empty or too large: nothing to decode (Failure says which).
        EndLoad(path, formatCode);
        return Failure;
    }
    return (this->*decode)(bytes, path);
}

const TIoError& TWorkspaceIO::LoadBmpFile(const std::filesystem::path& path) {
    return LoadFile(path, FormatBmp, &TWorkspaceIO::LoadBmpData);
}

const TIoError& TWorkspaceIO::LoadPngFile(const std::filesystem::path& path) {
    return LoadFile(path, FormatPng, &TWorkspaceIO::LoadPngData);
}

const TIoError& TWorkspaceIO::LoadXyzFile(const std::filesystem::path& path) {
    return LoadFile(path, FormatXyz, &TWorkspaceIO::LoadXyzData);
}

const TIoError& TWorkspaceIO::SaveFile(const std::filesystem::path& path,
                                       const TIoError& (TWorkspaceIO::*encode)(TByteSink&)) {
    IoAborted = true;
    Failure = {};
    std::unique_ptr<TAtomicFile> file;
    try {
        file = std::make_unique<TAtomicFile>(path);
    } catch (const TFileError& e) {
        // Recorded as the save's result too, then thrown on.
        Failure = e.Error();
        throw;
    }
    IoAborted = false;
    (this->*encode)(file->Sink());
    if (IoAborted || !file->Commit()) {
        IoAborted = true;
        Failure = {TIoFailure::WriteFailed, file->ErrorText()};
    }
    return Failure;
}

const TIoError& TWorkspaceIO::SaveBmpFile(const std::filesystem::path& path) {
    return SaveFile(path, &TWorkspaceIO::SaveBmpTo);
}

const TIoError& TWorkspaceIO::SavePngFile(const std::filesystem::path& path) {
    if (!workspace_) {
        IoAborted = true;
        Failure = {};
        return Failure;
    }
    return SaveFile(path, &TWorkspaceIO::SavePngTo);
}

} // namespace imaging
