// The PNG reader on libpng: the signature and the size from IHDR checked before libpng starts,
// then the header, the transformations to 24-bit rows (plus the opacity mask), and the rows.
#include "imaging/png_reader.h"

#include "imaging/png_guard.h"
#include "imaging/size_limits.h"
#include "imaging/workspace.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace imaging {

using png_guard::OnPngWarning;
using png_guard::PngGuarded;

namespace {

// Largest buffer libpng may allocate for one ancillary chunk (text, profiles and the like).
constexpr png_alloc_size_t MaxChunkBytes = 8 * 1024 * 1024;

// deflate cannot expand its input by more than about 1032 to 1. A file whose remaining bytes
// cannot inflate to the pixel data its header claims is bound to fail, so its image is not
// allocated at all: this keeps a 60-byte file from claiming a 16384 x 16384 picture.
constexpr int64_t MaxInflateRatio = 1100;
constexpr int64_t InflateSlackBytes = 65536;

// --- reading -------------------------------------------------------------------------------

struct TPngSource {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
    bool ShortRead = false;
};

// What the read side's error handler records: that decoding failed, and libpng's words.
struct TPngReadError {
    bool Failed = false;
    char Message[128] = {};
};

[[noreturn]] void OnPngReadError(png_structp png, png_const_charp message) {
    if (auto* error = static_cast<TPngReadError*>(png_get_error_ptr(png))) {
        error->Failed = true;
        std::snprintf(error->Message, sizeof error->Message, "%s", message ? message : "");
    }
    png_longjmp(png, 1);
}

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (length > source->Size - source->Pos) {
        source->ShortRead = true;
        png_error(png, "Read Error");
    }
    std::memcpy(out, source->Data + source->Pos, length);
    source->Pos += length;
}

struct TPngReadStructs {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TPngReadStructs() = default;
    TPngReadStructs(const TPngReadStructs&) = delete;
    TPngReadStructs& operator=(const TPngReadStructs&) = delete;
    ~TPngReadStructs() {
        if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
};

int SampleCountOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1; // grey, palette
    }
}

// DecodePng's work under libpng's error handling, once the signature and size are checked.
void DecodePngGuarded(std::span<const uint8_t> data, TPixelImage& image, TFileParams& params,
                      TSizeLimit limit, bool& aborted, TPngSource& source, TPngReadError& readError,
                      TIoError& failure);

} // namespace

void DecodePng(std::span<const uint8_t> data, TPixelImage& image, TFileParams& params,
               TSizeLimit limit, bool& aborted, TIoError& failure) {
    static constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.empty()) {
        aborted = true;
        failure = {TIoFailure::EmptyFile, {}};
        return;
    }
    if (data.size() < sizeof Signature || std::memcmp(data.data(), Signature, sizeof Signature)) {
        aborted = true;
        failure = {TIoFailure::WrongSignature, "PNG"};
        return;
    }
    // The size from IHDR (always the first chunk), checked before libpng allocates anything.
    if (data.size() >= 24 && std::memcmp(data.data() + 12, "IHDR", 4) == 0) {
        auto be32 = [&](size_t at) {
            return int64_t{data[at]} << 24 | int64_t{data[at + 1]} << 16 |
                   int64_t{data[at + 2]} << 8 | int64_t{data[at + 3]};
        };
        const int64_t width = be32(16), height = be32(20);
        if (width > 0 && height > 0 && !SizeWithin(width, height, limit)) {
            aborted = true;
            failure = TooLargeError(width, height, limit);
            return;
        }
    }
    TPngSource source{data.data(), data.size(), 0};
    TPngReadError readError;
    DecodePngGuarded(data, image, params, limit, aborted, source, readError, failure);
    if (aborted && failure.Kind == TIoFailure::None) {
        if (source.ShortRead)
            failure = {TIoFailure::Truncated, {}};
        else if (readError.Failed)
            failure = {TIoFailure::Damaged, std::string("libpng: ") + readError.Message};
        else
            failure = {TIoFailure::Damaged, {}};
    }
}

namespace {

void DecodePngGuarded(std::span<const uint8_t> data, TPixelImage& image, TFileParams& params,
                      TSizeLimit limit, bool& aborted, TPngSource& source, TPngReadError& readError,
                      TIoError& failure) {
    (void)data;
    TPngReadStructs structs;
    structs.Png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &readError, OnPngReadError, OnPngWarning);
    if (!structs.Png) {
        aborted = true;
        return;
    }
    structs.Info = png_create_info_struct(structs.Png);
    if (!structs.Info) {
        aborted = true;
        return;
    }
    png_structp png = structs.Png;
    png_infop info = structs.Info;

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    auto readHeader = [&] {
        png_set_read_fn(png, &source, ReadFromMemory);
        png_set_user_limits(png, static_cast<png_uint_32>(limit.Side),
                            static_cast<png_uint_32>(limit.Side));
        png_set_chunk_malloc_max(png, MaxChunkBytes);
        // Without this libpng 1.6 only warns about an oversized chunk and goes on to allocate it.
        png_set_benign_errors(png, 0);
        png_read_info(png, info);
        png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                     nullptr);
    };
    if (!PngGuarded(png, readHeader)) {
        aborted = true;
        return;
    }

    if (!SizeWithin(width, height, limit)) {
        aborted = true;
        failure = TooLargeError(width, height, limit);
        return;
    }
    auto bits = CheckedMul(int64_t{width} * height, int64_t{bitDepth} * SampleCountOf(colorType));
    int64_t remaining = static_cast<int64_t>(source.Size - source.Pos);
    if (!bits || *bits / 8 > remaining * MaxInflateRatio + InflateSlackBytes) {
        aborted = true;
        failure = {TIoFailure::Truncated, "too little data for " + std::to_string(width) +
                                              " \xC3\x97 " + std::to_string(height) + " pixels"};
        return;
    }

    // Opaque 8-bit palette rows (what the converter's sources mostly are) are read as indices
    // and looked up here, a table lookup per pixel instead of libpng's expansion and reordering.
    const bool indexed = colorType == PNG_COLOR_TYPE_PALETTE && bitDepth == 8 &&
                         interlace == PNG_INTERLACE_NONE &&
                         png_get_valid(png, info, PNG_INFO_tRNS) == 0;
    int passes = 1, channels = 0, outDepth = 0;
    size_t rowBytes = 0;
    auto prepare = [&] {
        if (indexed) {
            png_read_update_info(png, info);
            rowBytes = png_get_rowbytes(png, info);
            return;
        }
        if (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth >= 2) png_set_expand(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && (bitDepth == 2 || bitDepth == 4))
            png_set_expand(png);
        if (bitDepth == 16) png_set_strip_16(png);
        if (bitDepth == 2 || bitDepth == 4) png_set_packing(png);
        if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) &&
            bitDepth > 1)
            png_set_gray_to_rgb(png);
        if (bitDepth > 1) png_set_bgr(png);
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        channels = png_get_channels(png, info);
        outDepth = png_get_bit_depth(png, info);
        rowBytes = png_get_rowbytes(png, info);
    };
    if (!PngGuarded(png, prepare)) {
        aborted = true;
        return;
    }

    params.ImageWidth = static_cast<int32_t>(width);
    params.ImageHeight = static_cast<int32_t>(height);
    params.SampleBits = bitDepth;
    params.SampleCount = SampleCountOf(colorType);
    params.ResolutionX = DotsPerInch(png_get_x_pixels_per_meter(png, info));
    params.ResolutionY = DotsPerInch(png_get_y_pixels_per_meter(png, info));
    params.ClearColorTable();
    png_colorp plte = nullptr;
    int plteCount = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE &&
        png_get_PLTE(png, info, &plte, &plteCount) == PNG_INFO_PLTE) {
        params.ColorTable.reserve(static_cast<size_t>(plteCount));
        for (int i = 0; i < plteCount; ++i)
            params.ColorTable.push_back({plte[i].blue, plte[i].green, plte[i].red});
        params.ColorTableCount = plteCount;
    }
    params.PngInterlaced = interlace != PNG_INTERLACE_NONE;

    // 1-bit files (whatever their colour type) are delivered as packed bits; indexed rows as one
    // byte per pixel; everything else as 8-bit blue, green, red, with alpha as a fourth byte when
    // there is one.
    bool twoLevel = bitDepth == 1;
    bool rowsAsExpected = twoLevel  ? channels == 1 && outDepth == 1 && rowBytes == (width + 7) / 8
                          : indexed ? rowBytes == width
                                    : outDepth == 8 && (channels == 3 || channels == 4) &&
                                          rowBytes == width * channels;
    if (!rowsAsExpected) {
        aborted = true;
        failure = {TIoFailure::Unsupported, "PNG row layout"};
        return;
    }

    // Built aside and moved in, so that a failed allocation leaves the old image whole.
    try {
        TPixelImage decoded(static_cast<int32_t>(width), static_cast<int32_t>(height),
                            twoLevel ? TPixelKind::pk1g : TPixelKind::pk24RGB);
        decoded.CreateAlpha();
        image = std::move(decoded);
    } catch (const std::bad_alloc&) {
        aborted = true;
        failure = {TIoFailure::TooLarge, "not enough memory for the picture"};
        return;
    }
    if (indexed) {
        // Indices beyond the palette are black, as in libpng's own expansion (the end of the
        // file then fails on them anyway).
        std::array<ColourTriple, 256> colours{};
        for (int i = 0; i < plteCount && i < 256; ++i)
            colours[static_cast<size_t>(i)] = {plte[i].blue, plte[i].green, plte[i].red};
        std::vector<uint8_t> indices(width);
        for (png_uint_32 y = 0; y < height && !aborted; ++y) {
            auto readRow = [&] { png_read_row(png, indices.data(), nullptr); };
            if (!PngGuarded(png, readRow)) {
                aborted = true;
                break;
            }
            auto* row = reinterpret_cast<ColourTriple*>(image.Row(static_cast<int32_t>(y)));
            for (png_uint_32 x = 0; x < width; ++x)
                row[x] = colours[indices[x]];
        }
        if (!aborted) {
            auto readEnd = [&] { png_read_end(png, nullptr); };
            if (!PngGuarded(png, readEnd)) aborted = true;
        }
        return;
    }

    TPixelImage& mask = *image.Alpha();
    bool withAlpha = channels == 4;
    if (withAlpha) image.SetFullyOpaque(false);

    std::vector<uint8_t> combined(withAlpha ? size_t{width} * 4 : 0);
    bool interlaced = passes > 1;
    for (int pass = 0; pass < passes && !aborted; ++pass) {
        for (png_uint_32 y = 0; y < height && !aborted; ++y) {
            png_bytep row = withAlpha ? combined.data() : image.Row(static_cast<int32_t>(y));
            // An interlace pass writes only its own pixels into the row it is given; the others
            // must hold what earlier passes left, colour and alpha alike.
            bool carried = !interlaced || PNG_ROW_IN_INTERLACE_PASS(y, pass);
            uint8_t* colour = image.Row(static_cast<int32_t>(y));
            uint8_t* alpha = mask.Row(static_cast<int32_t>(y));
            if (withAlpha && interlaced && carried) {
                for (png_uint_32 x = 0; x < width; ++x) {
                    std::memcpy(row + 4 * x, colour + 3 * x, 3);
                    row[4 * x + 3] = alpha[x];
                }
            }
            auto readRow = [&] { png_read_row(png, row, nullptr); };
            if (!PngGuarded(png, readRow)) {
                aborted = true;
                break;
            }
            if (withAlpha && carried) {
                for (png_uint_32 x = 0; x < width; ++x) {
                    std::memcpy(colour + 3 * x, row + 4 * x, 3);
                    alpha[x] = row[4 * x + 3];
                }
            }
        }
    }
    if (!aborted) {
        auto readEnd = [&] { png_read_end(png, nullptr); };
        if (!PngGuarded(png, readEnd)) aborted = true;
    }
}

} // namespace

const TIoError& TWorkspaceIO::LoadPngData(std::span<const uint8_t> data,
                                          const std::filesystem::path& sourcePath) {
    TPixelImage* target = BeginDecode();
    if (!target) return Failure;
    Params.PngBackColor = ToTriple(workspace_->Background());
    TPixelImage& image = *target;
    DecodePng(data, image, Params, Limit, IoAborted, Failure);
    EndLoad(sourcePath, FormatPng);
    return Failure;
}

} // namespace imaging
