// PNG reading and writing on libpng.
//
// libpng reports errors by longjmp. Every call into libpng that can fail therefore runs through
// PngGuarded(), which holds the setjmp and nothing else; the steps it runs are lambdas that only
// call libpng. Objects with destructors (buffers, the quantizer, the RAII guards that release
// libpng's structs) live in the callers, whose frames a longjmp never crosses: it lands in
// PngGuarded(), which returns false.

#include "imaging/pixel_runs.h"
#include "imaging/quantizer.h"
#include "imaging/size_limits.h"
#include "imaging/two_level.h"
#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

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

namespace {

// Largest buffer libpng may allocate for one ancillary chunk (text, profiles and the like).
constexpr png_alloc_size_t MaxChunkBytes = 8 * 1024 * 1024;

// deflate cannot expand its input by more than about 1032 to 1. A file whose remaining bytes
// cannot inflate to the pixel data its header claims is bound to fail, so its image is not
// allocated at all: this keeps a 60-byte file from claiming a 16384 x 16384 picture.
constexpr int64_t MaxInflateRatio = 1100;
constexpr int64_t InflateSlackBytes = 65536;

// A PNG that libpng cannot build: the save fails with the one message the system has for it.
[[noreturn]] void FailPngWrite(bool& aborted) {
    aborted = true;
    throw TFileError("Error on creating PNG");
}

// Runs `step` under libpng's error handling; false when libpng reported an error. Nothing in
// this frame has a destructor, and the steps only call libpng, so the longjmp skips no cleanup.
template <class TStep> bool PngGuarded(png_structp png, TStep& step) {
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

// Error handler of both directions: the error pointer is a flag to raise. Jumps back to
// PngGuarded() instead of returning, so libpng prints nothing.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    if (auto* failed = static_cast<bool*>(png_get_error_ptr(png))) *failed = true;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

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

// Decodes `data` into `image`, recording what the file holds in `params`. `aborted` is raised on
// any failure and stops decoding, and `failure` says why; a picture beyond `limit` is refused
// from its IHDR before libpng reads further. The image is only replaced once the header and the requested
// transformations have been accepted; it then carries an alpha plane (the opacity mask), marked
// fully opaque unless libpng delivers an alpha channel.
void DecodePngGuarded(std::span<const uint8_t> data, TPixelImage& image, TFileParams& params,
                      TSizeLimit limit, bool& aborted, TPngSource& source,
                      TPngReadError& readError, TIoError& failure);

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

void DecodePngGuarded(std::span<const uint8_t> data, TPixelImage& image, TFileParams& params,
                      TSizeLimit limit, bool& aborted, TPngSource& source,
                      TPngReadError& readError, TIoError& failure) {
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
                            twoLevel ? pk1g : pk24RGB);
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

// --- writing -------------------------------------------------------------------------------

// libpng hands over a chunk in small pieces (its length, its data, its CRC; the PLTE entry by
// entry, three bytes at a time): they are gathered here and reach the sink in blocks.
constexpr size_t SinkBlockBytes = 64 * 1024;

struct TPngSinkTarget {
    TByteSink* Sink;
    bool* Aborted;
    std::vector<uint8_t> Pending;

    // Writes what is gathered; sets *Aborted on a short write.
    void Flush() {
        bool written = false;
        try {
            written = Pending.empty() || Sink->Write(Pending.data(), Pending.size());
        } catch (...) {
        }
        if (!written) *Aborted = true;
        Pending.clear();
    }
};

void WriteToSink(png_structp png, png_bytep data, size_t length) {
    auto* target = static_cast<TPngSinkTarget*>(png_get_io_ptr(png));
    // An exception must not unwind through libpng's C frames.
    try {
        if (target->Pending.size() + length > SinkBlockBytes) target->Flush();
        if (length >= SinkBlockBytes) {
            if (!target->Sink->Write(data, length)) *target->Aborted = true;
        } else {
            target->Pending.insert(target->Pending.end(), data, data + length);
        }
    } catch (...) {
        *target->Aborted = true;
    }
}

void FlushNothing(png_structp) {}

struct TPngWriteStructs {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TPngWriteStructs() = default;
    TPngWriteStructs(const TPngWriteStructs&) = delete;
    TPngWriteStructs& operator=(const TPngWriteStructs&) = delete;
    ~TPngWriteStructs() {
        if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
    }
};

enum class TPngMode { Grey1, Grey, Palette, PaletteAlpha, Rgb, Rgba };

int Luma(ColourTriple c) {
    return (299 * c.Red + 587 * c.Green + 114 * c.Blue) / 1000;
}

// How a 24-bit picture becomes two levels for 1-bit output. With at most two colours the darker
// one becomes black (0) and the other white (1), so both stay apart and a black-on-white picture
// keeps its look; other colours go by brightness.
class TTwoLevelRule {
public:
    explicit TTwoLevelRule(const TPixelImage& image) {
        for (int32_t y = 0; y < image.Height() && count_ <= 2; ++y)
            for (int32_t x = 0; x < image.Width(); ++x) {
                ColourTriple c = image.Pixel(x, y);
                if ((count_ > 0 && c == colours_[0]) || (count_ > 1 && c == colours_[1])) continue;
                if (count_ == 2) {
                    count_ = 3;
                    break;
                }
                colours_[count_++] = c;
            }
        if (count_ == 2 && Luma(colours_[1]) < Luma(colours_[0]))
            std::swap(colours_[0], colours_[1]);
    }

    bool White(ColourTriple c) const {
        if (count_ == 2) {
            if (c == colours_[0]) return false;
            if (c == colours_[1]) return true;
        }
        return Luma(c) >= 128;
    }

private:
    ColourTriple colours_[2];
    int count_ = 0;
};

TPixelImage ReduceToTwoLevels(const TPixelImage& image, const TTwoLevelRule& rule) {
    TPixelImage out(image.Width(), image.Height(), pk1g);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            if (rule.White(image.Pixel(x, y))) out.SetBit(x, y, true);
    return out;
}

// Palette index of a colour, for the rows and bKGD. The exact method answers -1 for a colour it
// does not hold: the nearest of its entries is taken then.
int32_t IndexOf(const TQuantizer& quantizer, const ColourTriple* palette, ColourTriple c) {
    int32_t index = quantizer.ColorIndex(c);
    if (index >= 0) return index;
    int32_t best = 0;
    int bestDistance = INT32_MAX;
    for (int32_t i = 0; i < quantizer.ExactCount(); ++i) {
        int dr = palette[i].Red - c.Red, dg = palette[i].Green - c.Green,
            db = palette[i].Blue - c.Blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Remembers the index of recently seen colours in a direct-mapped table. A converted picture
// holds a few hundred colours at most, so nearly every pixel is answered here, in a fraction of
// the time a lookup in the quantizer takes.
class TIndexCache {
public:
    TIndexCache(const TQuantizer& quantizer, const ColourTriple* palette)
        : quantizer_(quantizer), palette_(palette) {}

    uint8_t Index(ColourTriple c) {
        // Bit 24 marks a filled slot, so black is not mistaken for an empty one.
        const uint32_t key =
            uint32_t{c.Blue} | uint32_t{c.Green} << 8 | uint32_t{c.Red} << 16 | uint32_t{1} << 24;
        const uint32_t slot = (key * 2654435761u) >> (32 - SlotBits);
        if (keys_[slot] != key) {
            keys_[slot] = key;
            values_[slot] = static_cast<uint8_t>(IndexOf(quantizer_, palette_, c));
        }
        return values_[slot];
    }

private:
    static constexpr int SlotBits = 12;
    const TQuantizer& quantizer_;
    const ColourTriple* palette_;
    std::array<uint32_t, size_t{1} << SlotBits> keys_{};
    std::array<uint8_t, size_t{1} << SlotBits> values_{};
};

} // namespace

void TWorkspaceIO::LoadPngData(std::span<const uint8_t> data,
                               const std::filesystem::path& sourcePath) {
    TPixelImage* target = BeginDecode();
    if (!target) return;
    Params.PngBackColor = ToTriple(workspace_->Background());
    TPixelImage& image = *target;
    DecodePng(data, image, Params, Limit, IoAborted, Failure);
    EndLoad(sourcePath, FormatPng);
}

void TWorkspaceIO::SavePngTo(TByteSink& sink) {
    if (!workspace_) {
        IoAborted = true;
        return;
    }
    IoAborted = false;
    const TPixelImage& image = workspace_->Image();
    // PNG has no empty pictures (libpng would refuse the header anyway).
    if (image.Empty() || (image.Kind() != pk24RGB && image.Kind() != pk1g)) FailPngWrite(IoAborted);

    // Output mode and the picture the rows come from.
    const int32_t sampleBits = Params.SampleBits;
    const bool hasAlpha = image.HasAlpha() && !image.FullyOpaque();
    TPngMode mode;
    if (Params.SampleCount == 1 && sampleBits == 1)
        mode = TPngMode::Grey1;
    else if (Params.SampleCount == 1)
        mode = hasAlpha ? TPngMode::PaletteAlpha : TPngMode::Palette;
    else
        mode = hasAlpha ? TPngMode::Rgba : TPngMode::Rgb;

    const TPixelImage* source = &image;
    TPixelImage converted;
    if (sampleBits == 1 && image.Kind() == pk24RGB) {
        converted = ReduceToTwoLevels(image, TTwoLevelRule(image));
        source = &converted;
    }
    if (mode != TPngMode::Grey1 && source->Kind() == pk1g) {
        converted = WidenTo24Bit(*source);
        source = &converted;
    }

    const png_uint_32 width = static_cast<png_uint_32>(std::max(image.Width(), 0));
    const png_uint_32 height = static_cast<png_uint_32>(std::max(image.Height(), 0));
    const ColourTriple back = Params.PngBackColor;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    std::array<png_color, 256> plte{};
    int plteCount = 0;
    png_byte transparentEntry = 0;
    png_color_16 background{};
    std::array<ColourTriple, 256> palette{};
    std::unique_ptr<TQuantizer> quantizer;
    // Every pixel's index, when the reduction found them on its way (grey ramp, exact list).
    TPixelImage indices;

    // SampleBits 2 to 8 count as given, other values (outside what the converter asks for) as 8.
    // A file without alpha takes the next depth of 2, 4 and 8 that holds them.
    const int paletteBits = sampleBits >= 2 && sampleBits <= 8 ? sampleBits : 8;
    switch (mode) {
    case TPngMode::Grey1:
        bitDepth = 1;
        colorType = PNG_COLOR_TYPE_GRAY;
        // A two-level picture takes any colour but black as white, as its own fill does.
        background.gray = image.Kind() == pk1g ? (ToColour(back) != 0 ? 1 : 0)
                                               : (TTwoLevelRule(image).White(back) ? 1 : 0);
        break;
    case TPngMode::PaletteAlpha: {
        // Entry 0 is the transparent background; the reduced colours follow from entry 1.
        const int32_t n = std::min(1 << paletteBits, 255);
        quantizer = std::make_unique<TQuantizer>(*source, n, palette.data(), &indices);
        colorType = PNG_COLOR_TYPE_PALETTE;
        plteCount = n + 1;
        plte[0] = {back.Red, back.Green, back.Blue};
        for (int32_t i = 0; i < n; ++i)
            plte[i + 1] = {palette[i].Red, palette[i].Green, palette[i].Blue};
        int32_t index = quantizer->ColorIndex(back);
        background.index = static_cast<png_byte>(index >= 0 ? index + 1 : 0);
        break;
    }
    case TPngMode::Palette: {
        bitDepth = paletteBits <= 2 ? 2 : paletteBits <= 4 ? 4 : 8;
        const int32_t n = 1 << bitDepth;
        quantizer = std::make_unique<TQuantizer>(*source, n, palette.data(), &indices);
        if (quantizer->IsGrey()) {
            mode = TPngMode::Grey;
            colorType = PNG_COLOR_TYPE_GRAY;
            background.gray = static_cast<png_uint_16>(quantizer->ColorIndex(back));
        } else {
            colorType = PNG_COLOR_TYPE_PALETTE;
            plteCount = n;
            for (int32_t i = 0; i < n; ++i)
                plte[i] = {palette[i].Red, palette[i].Green, palette[i].Blue};
            background.index = static_cast<png_byte>(IndexOf(*quantizer, palette.data(), back));
        }
        break;
    }
    case TPngMode::Rgb:
    case TPngMode::Rgba:
        colorType = mode == TPngMode::Rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        background.red = back.Red;
        background.green = back.Green;
        background.blue = back.Blue;
        break;
    case TPngMode::Grey:
        break; // chosen above from the palette case
    }

    int filter = PNG_FILTER_NONE;
    if (Params.PngRowFilter == pngFilterSub) filter = PNG_FILTER_SUB;
    if (Params.PngRowFilter == pngFilterPaeth) filter = PNG_FILTER_PAETH;
    const int interlace = Params.PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    const int deflateLevel = Params.PngDeflateLevel;
    const bool packed = bitDepth < 8 && mode != TPngMode::Grey1;

    bool failed = false;
    TPngSinkTarget target{&sink, &IoAborted, {}};
    target.Pending.reserve(SinkBlockBytes);
    TPngWriteStructs structs;
    structs.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failed, OnPngError, OnPngWarning);
    if (!structs.Png) FailPngWrite(IoAborted);
    structs.Info = png_create_info_struct(structs.Png);
    if (!structs.Info) FailPngWrite(IoAborted);
    png_structp png = structs.Png;
    png_infop info = structs.Info;

    int passes = 1;
    auto writeHeader = [&] {
        png_set_write_fn(png, &target, WriteToSink, FlushNothing);
        png_set_IHDR(png, info, width, height, bitDepth, colorType, interlace,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        if (plteCount > 0) png_set_PLTE(png, info, plte.data(), plteCount);
        if (mode == TPngMode::PaletteAlpha) png_set_tRNS(png, info, &transparentEntry, 1, nullptr);
        png_set_bKGD(png, info, &background);
        png_set_pHYs(png, info, PixelsPerMetre(Params.ResolutionX),
                     PixelsPerMetre(Params.ResolutionY), PNG_RESOLUTION_METER);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
        png_set_compression_level(png, deflateLevel);
        png_write_info(png, info);
        if (mode == TPngMode::Rgb || mode == TPngMode::Rgba) png_set_bgr(png);
        if (packed) png_set_packing(png);
        passes = png_set_interlace_handling(png);
    };
    if (!PngGuarded(png, writeHeader)) FailPngWrite(IoAborted);

    std::unique_ptr<TIndexCache> cache;
    if (quantizer) cache = std::make_unique<TIndexCache>(*quantizer, palette.data());

    // One row in the terms of the output; only palette, grey and alpha rows need building.
    std::vector<uint8_t> rowBuffer(mode == TPngMode::Rgba ? size_t{width} * 4 : size_t{width});
    // The row last built into rowBuffer: an indexed row equal in colour and alpha to it (every
    // row of a doubled picture has a twin) is already built.
    int32_t builtRow = -1;
    auto sameAsBuilt = [&](int32_t y) {
        if (builtRow < 0) return false;
        if (std::memcmp(source->Row(y), source->Row(builtRow), size_t{width} * 3) != 0)
            return false;
        return mode != TPngMode::PaletteAlpha ||
               std::memcmp(image.Alpha()->Row(y), image.Alpha()->Row(builtRow), width) == 0;
    };
    auto buildRow = [&](int32_t y) -> png_bytep {
        uint8_t* out = rowBuffer.data();
        switch (mode) {
        case TPngMode::Rgb:
        case TPngMode::Grey1:
            // libpng copies a row before working on it; the image is not changed.
            return const_cast<png_bytep>(source->Row(y));
        case TPngMode::Rgba: {
            const uint8_t* colour = source->Row(y);
            const uint8_t* alpha = image.Alpha()->Row(y);
            for (png_uint_32 x = 0; x < width; ++x) {
                std::memcpy(out + 4 * x, colour + 3 * x, 3);
                out[4 * x + 3] = alpha[x];
            }
            return out;
        }
        case TPngMode::Grey:
        case TPngMode::Palette:
        case TPngMode::PaletteAlpha: {
            if (!indices.Empty()) {
                const uint8_t* index = std::as_const(indices).Row(y);
                if (mode != TPngMode::PaletteAlpha) return const_cast<png_bytep>(index);
                // Opaque pixels follow the transparent entry 0.
                runs::IndexAfterTransparent(index, image.Alpha()->Row(y), width, out);
                return out;
            }
            if (sameAsBuilt(y)) return out;
            builtRow = y;
            const ColourTriple* pixels = reinterpret_cast<const ColourTriple*>(source->Row(y));
            // A pixel equal to its left neighbour takes the same index without a lookup.
            if (mode == TPngMode::PaletteAlpha) {
                const uint8_t* alpha = image.Alpha()->Row(y);
                for (png_uint_32 x = 0; x < width; ++x) {
                    if (alpha[x] != 255)
                        out[x] = 0;
                    else if (x > 0 && alpha[x - 1] == 255 && pixels[x] == pixels[x - 1])
                        out[x] = out[x - 1];
                    else
                        out[x] = static_cast<uint8_t>(cache->Index(pixels[x]) + 1);
                }
            } else {
                for (png_uint_32 x = 0; x < width; ++x)
                    out[x] = x > 0 && pixels[x] == pixels[x - 1] ? out[x - 1]
                                                                 : cache->Index(pixels[x]);
            }
            return out;
        }
        }
        return out;
    };

    for (int pass = 0; pass < passes && !IoAborted; ++pass) {
        for (png_uint_32 y = 0; y < height && !IoAborted; ++y) {
            // libpng skips the rows an interlace pass does not carry; they need no building.
            bool carried = passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, pass);
            png_bytep row = carried ? buildRow(static_cast<int32_t>(y)) : rowBuffer.data();
            auto writeRow = [&] { png_write_row(png, row); };
            if (!PngGuarded(png, writeRow)) FailPngWrite(IoAborted);
        }
    }
    if (!IoAborted) {
        auto writeEnd = [&] { png_write_end(png, nullptr); };
        if (!PngGuarded(png, writeEnd)) FailPngWrite(IoAborted);
        target.Flush();
    }
}

} // namespace imaging
