// The parts of TWorkspaceIO that all formats share: files in and out, the choice of reader, and
// the common steps around every decode. The decoders and encoders live in bmp_io.cpp,
// png_io.cpp and xyz_io.cpp.

#include "imaging/workspace_io.h"

#include "imaging/workspace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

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

std::string LowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

int32_t RoundHalfEven(double value) {
    // nearbyint rounds halves to even in the default rounding mode.
    double r = std::nearbyint(value);
    if (!(r > -2147483648.0)) return INT32_MIN; // also catches NaN
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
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
        throw TFileError("Cannot create file " + Quoted(path) + ": " + std::strerror(errno));
}

TFileSink::~TFileSink() { Close(); }

bool TFileSink::Write(const void* data, size_t size) {
    return file_ && std::fwrite(data, 1, size, file_) == size;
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
    if (!file_) return true;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::FILE* f = OpenFile(path, false);
    if (!f) throw TFileError("Cannot open file " + Quoted(path) + ": " + std::strerror(errno));
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) break;
        if (bytes.size() + n > MaxFileBytes)
            throw TFileError("File " + Quoted(path) + " is too large to be a picture");
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (std::ferror(f))
        throw TFileError("Cannot read file " + Quoted(path) + ": " + std::strerror(errno));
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

void TWorkspaceIO::LoadImageFile(const std::filesystem::path& path) {
    if (path.empty()) {
        IoAborted = true;
        return;
    }
    std::string ext = LowerExtension(path);
    if (ext == ".bmp" || ext == ".dib" || ext == ".rle") {
        LoadBmpFile(path);
    } else if (ext == ".png") {
        LoadPngFile(path);
    } else if (ext == ".xyz") {
        LoadXyzFile(path);
    } else {
        Params.SourcePath.clear();
        Params.FormatCode = FormatNone;
        IoAborted = true;
    }
}

void TWorkspaceIO::LoadBmpFile(const std::filesystem::path& path) {
    BeginLoad();
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    LoadBmpData(bytes, path);
}

void TWorkspaceIO::LoadPngFile(const std::filesystem::path& path) {
    BeginLoad();
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    LoadPngData(bytes, path);
}

void TWorkspaceIO::LoadXyzFile(const std::filesystem::path& path) {
    BeginLoad();
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    LoadXyzData(bytes, path);
}

void TWorkspaceIO::SaveBmpFile(const std::filesystem::path& path) {
    IoAborted = true;
    TFileSink sink(path);
    IoAborted = false;
    SaveBmpTo(sink);
    if (!sink.Close()) IoAborted = true;
}

void TWorkspaceIO::SavePngFile(const std::filesystem::path& path) {
    IoAborted = true;
    if (!workspace_) return;
    TFileSink sink(path);
    IoAborted = false;
    SavePngTo(sink);
    if (!sink.Close()) IoAborted = true;
}

} // namespace imaging
