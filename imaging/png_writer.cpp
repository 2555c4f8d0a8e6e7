// The PNG writer: the plan of a save (TPngEncoder) and its output through libpng
// (TWorkspaceIO::SavePngTo).
#include "imaging/png_writer.h"

#include "imaging/palette_index.h"
#include "imaging/pixel_doubling.h"
#include "imaging/pixel_runs.h"
#include "imaging/png_guard.h"
#include "imaging/quantizer.h"
#include "imaging/resolution.h"
#include "imaging/two_level.h"
#include "imaging/workspace.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <utility>

namespace imaging {

using png_guard::OnPngError;
using png_guard::OnPngWarning;
using png_guard::PngGuarded;

namespace {

// --- the plan ------------------------------------------------------------------------------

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
    TPixelImage out(image.Width(), image.Height(), TPixelKind::pk1g);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            if (rule.White(image.Pixel(x, y))) out.SetBit(x, y, true);
    return out;
}

// --- libpng's output -----------------------------------------------------------------------

// A PNG that libpng cannot build: the save's result, thrown with the one message the system has
// for it.
[[noreturn]] void FailPngWrite(bool& aborted, TIoError& failure) {
    aborted = true;
    failure = {TIoFailure::EncoderFailed, {}};
    throw TFileError(failure);
}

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

int ColorTypeOf(TPngMode mode) {
    switch (mode) {
    case TPngMode::Grey1:
    case TPngMode::Grey:
        return PNG_COLOR_TYPE_GRAY;
    case TPngMode::Palette:
    case TPngMode::PaletteAlpha:
        return PNG_COLOR_TYPE_PALETTE;
    case TPngMode::Rgb:
        return PNG_COLOR_TYPE_RGB;
    case TPngMode::Rgba:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return PNG_COLOR_TYPE_RGB;
}

int RowFilterOf(TPngRowFilter filter) {
    switch (filter) {
    case pngFilterSub:
        return PNG_FILTER_SUB;
    case pngFilterPaeth:
        return PNG_FILTER_PAETH;
    case pngFilterNone:
        break;
    }
    return PNG_FILTER_NONE;
}

} // namespace

// --- TPngEncoder ---------------------------------------------------------------------------

TPngEncoder::TPngEncoder(const TFileParams& params, const TPixelImage& picture, bool doubled)
    : image_(&picture), doubled_(doubled), source_(&picture) {
    const int32_t sampleBits = params.SampleBits;
    const bool hasAlpha = picture.HasAlpha() && !picture.FullyOpaque();
    if (params.SampleCount == 1 && sampleBits == 1)
        plan_.Mode = TPngMode::Grey1;
    else if (params.SampleCount == 1)
        plan_.Mode = hasAlpha ? TPngMode::PaletteAlpha : TPngMode::Palette;
    else
        plan_.Mode = hasAlpha ? TPngMode::Rgba : TPngMode::Rgb;
    // The two-level rule and reduction, and the widening of a two-level picture, go pixel by
    // pixel: they are not worth a path of their own at half size.
    if (doubled_ && (plan_.Mode == TPngMode::Grey1 || picture.Kind() != TPixelKind::pk24RGB))
        MakeDoubled();
    const TPixelImage& image = *image_;

    // The picture the rows come from.
    std::unique_ptr<TTwoLevelRule> twoLevels;
    if (sampleBits == 1 && image.Kind() == TPixelKind::pk24RGB) {
        twoLevels = std::make_unique<TTwoLevelRule>(image);
        converted_ = ReduceToTwoLevels(image, *twoLevels);
        source_ = &converted_;
    }
    if (plan_.Mode != TPngMode::Grey1 && source_->Kind() == TPixelKind::pk1g) {
        converted_ = WidenTo24Bit(*source_);
        source_ = &converted_;
    }

    // SampleBits 2 to 8 count as given, other values (outside what the converter asks for) as 8.
    // A file without alpha takes the next depth of 2, 4 and 8 that holds them.
    const int paletteBits = sampleBits >= 2 && sampleBits <= 8 ? sampleBits : 8;
    const ColourTriple back = params.PngBackColor;
    TPngBackground& background = plan_.Background;
    switch (plan_.Mode) {
    case TPngMode::Grey1:
        plan_.BitDepth = 1;
        // A two-level picture takes any colour but black as white, as its own fill does.
        background.Grey = image.Kind() == TPixelKind::pk1g ? (ToColour(back) != 0 ? 1 : 0)
                                                           : (twoLevels->White(back) ? 1 : 0);
        break;
    case TPngMode::PaletteAlpha: {
        // Entry 0 is the transparent background; the reduced colours follow from entry 1.
        const int32_t n = std::min(1 << paletteBits, 255);
        Reduce(n);
        plan_.Palette.push_back(back);
        plan_.Palette.insert(plan_.Palette.end(), reduced_.begin(), reduced_.begin() + n);
        const int32_t index = quantizer_->ColorIndex(back);
        background.Index = static_cast<uint8_t>(index >= 0 ? index + 1 : 0);
        break;
    }
    case TPngMode::Palette: {
        plan_.BitDepth = paletteBits <= 2 ? 2 : paletteBits <= 4 ? 4 : 8;
        const int32_t n = 1 << plan_.BitDepth;
        Reduce(n);
        if (quantizer_->IsGrey()) {
            plan_.Mode = TPngMode::Grey;
            background.Grey = static_cast<uint16_t>(quantizer_->ColorIndex(back));
        } else {
            plan_.Palette.assign(reduced_.begin(), reduced_.begin() + n);
            background.Index =
                static_cast<uint8_t>(NearestIndex(*quantizer_, reduced_.data(), back));
        }
        break;
    }
    case TPngMode::Rgb:
    case TPngMode::Rgba:
        background.Colour = back;
        break;
    case TPngMode::Grey:
        break; // chosen above from the palette case
    }

    if (quantizer_ && indices_.Empty())
        paletteIndex_ = std::make_unique<TPaletteIndex>(*quantizer_, reduced_.data());
    // Bytes per pixel of a row as the plan gives it (libpng packs small indices itself).
    const size_t pixelBytes = plan_.Mode == TPngMode::Rgba  ? 4
                              : plan_.Mode == TPngMode::Rgb ? 3
                                                            : 1;
    const size_t width = static_cast<size_t>(image_->Width());
    // Colour rows without alpha come straight from the picture.
    rowBuffer_.resize(plan_.Mode == TPngMode::Rgb ? 0 : width * pixelBytes);
    if (doubled_) wideRow_.resize(2 * width * pixelBytes);
}

TPngEncoder::~TPngEncoder() = default;

void TPngEncoder::Reduce(int32_t n) {
    quantizer_ = std::make_unique<TQuantizer>(*source_, n, reduced_.data(), &indices_, doubled_);
    if (quantizer_->Method() != TQuantizer::TMethod::Unreduced) return;
    MakeDoubled();
    quantizer_ = std::make_unique<TQuantizer>(*source_, n, reduced_.data(), &indices_);
}

void TPngEncoder::MakeDoubled() {
    doubledImage_ = DoubledByRepetition(*image_);
    image_ = &doubledImage_;
    source_ = &doubledImage_;
    doubled_ = false;
}

bool TPngEncoder::SameAsBuilt(int32_t y) const {
    if (builtRow_ < 0) return false;
    const size_t width = static_cast<size_t>(image_->Width());
    if (std::memcmp(source_->Row(y), source_->Row(builtRow_), width * 3) != 0) return false;
    return plan_.Mode != TPngMode::PaletteAlpha ||
           std::memcmp(image_->Alpha()->Row(y), image_->Alpha()->Row(builtRow_), width) == 0;
}

const uint8_t* TPngEncoder::Row(int32_t y) {
    if (!doubled_) return SourceRow(y);
    // Rows 2k and 2k + 1 of the file are row k of the picture, every pixel twice.
    if (wideBuilt_ != y / 2) {
        wideBuilt_ = y / 2;
        const uint8_t* row = SourceRow(y / 2);
        const size_t width = static_cast<size_t>(image_->Width());
        uint8_t* out = wideRow_.data();
        switch (plan_.Mode) {
        case TPngMode::Rgb:
            runs::DoublePixels(row, width, out);
            break;
        case TPngMode::Rgba:
            for (size_t x = 0; x < width; ++x) {
                std::memcpy(out + 8 * x, row + 4 * x, 4);
                std::memcpy(out + 8 * x + 4, row + 4 * x, 4);
            }
            break;
        default:
            runs::DoubleBytes(row, width, out);
            break;
        }
    }
    return wideRow_.data();
}

const uint8_t* TPngEncoder::SourceRow(int32_t y) {
    const TPixelImage& image = *image_;
    const int32_t width = image.Width();
    uint8_t* out = rowBuffer_.data();
    switch (plan_.Mode) {
    case TPngMode::Rgb:
    case TPngMode::Grey1:
        return source_->Row(y);
    case TPngMode::Rgba: {
        const uint8_t* colour = source_->Row(y);
        const uint8_t* alpha = image.Alpha()->Row(y);
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(out + 4 * x, colour + 3 * x, 3);
            out[4 * x + 3] = alpha[x];
        }
        return out;
    }
    case TPngMode::Grey:
    case TPngMode::Palette:
    case TPngMode::PaletteAlpha: {
        if (!indices_.Empty()) {
            const uint8_t* index = std::as_const(indices_).Row(y);
            if (plan_.Mode != TPngMode::PaletteAlpha) return index;
            // Opaque pixels follow the transparent entry 0.
            runs::IndexAfterTransparent(index, image.Alpha()->Row(y), width, out);
            return out;
        }
        if (SameAsBuilt(y)) return out;
        builtRow_ = y;
        const ColourTriple* pixels = reinterpret_cast<const ColourTriple*>(source_->Row(y));
        // A pixel equal to its left neighbour takes the same index without a lookup.
        if (plan_.Mode == TPngMode::PaletteAlpha) {
            const uint8_t* alpha = image.Alpha()->Row(y);
            for (int32_t x = 0; x < width; ++x) {
                if (alpha[x] != 255)
                    out[x] = 0;
                else if (x > 0 && alpha[x - 1] == 255 && pixels[x] == pixels[x - 1])
                    out[x] = out[x - 1];
                else
                    out[x] = static_cast<uint8_t>(paletteIndex_->Index(pixels[x]) + 1);
            }
        } else {
            paletteIndex_->IndexRow(pixels, width, out);
        }
        return out;
    }
    }
    return out;
}

// --- TWorkspaceIO::SavePngTo ----------------------------------------------------------------

const TIoError& TWorkspaceIO::SavePngTo(TByteSink& sink) {
    Failure = {};
    if (!workspace_) {
        IoAborted = true;
        return Failure;
    }
    IoAborted = false;
    const TPixelImage& image = workspace_->Image();
    // PNG has no empty pictures (libpng would refuse the header anyway).
    if (image.Empty() || (image.Kind() != TPixelKind::pk24RGB && image.Kind() != TPixelKind::pk1g))
        FailPngWrite(IoAborted, Failure);

    TPngEncoder encoder(Params, image, SaveDoubled);
    const TPngPlan& plan = encoder.Plan();
    const png_uint_32 width = static_cast<png_uint_32>(encoder.Width());
    const png_uint_32 height = static_cast<png_uint_32>(encoder.Height());
    const int colorType = ColorTypeOf(plan.Mode);
    std::array<png_color, 256> plte{};
    const int plteCount = static_cast<int>(plan.Palette.size());
    for (int i = 0; i < plteCount; ++i)
        plte[i] = {plan.Palette[i].Red, plan.Palette[i].Green, plan.Palette[i].Blue};
    png_color_16 background{};
    background.index = plan.Background.Index;
    background.gray = plan.Background.Grey;
    background.red = plan.Background.Colour.Red;
    background.green = plan.Background.Colour.Green;
    background.blue = plan.Background.Colour.Blue;
    png_byte transparentEntry = 0;
    const int filter = RowFilterOf(Params.PngRowFilter);
    const int interlace = Params.PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    const int deflateLevel = Params.PngDeflateLevel;
    const bool colour = plan.Mode == TPngMode::Rgb || plan.Mode == TPngMode::Rgba;
    const bool packed = plan.BitDepth < 8 && plan.Mode != TPngMode::Grey1;

    bool failed = false;
    TPngSinkTarget target{&sink, &IoAborted, {}};
    target.Pending.reserve(SinkBlockBytes);
    TPngWriteStructs structs;
    structs.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failed, OnPngError, OnPngWarning);
    if (!structs.Png) FailPngWrite(IoAborted, Failure);
    structs.Info = png_create_info_struct(structs.Png);
    if (!structs.Info) FailPngWrite(IoAborted, Failure);
    png_structp png = structs.Png;
    png_infop info = structs.Info;

    int passes = 1;
    auto writeHeader = [&] {
        png_set_write_fn(png, &target, WriteToSink, FlushNothing);
        png_set_IHDR(png, info, width, height, plan.BitDepth, colorType, interlace,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        if (plteCount > 0) png_set_PLTE(png, info, plte.data(), plteCount);
        if (plan.Mode == TPngMode::PaletteAlpha)
            png_set_tRNS(png, info, &transparentEntry, 1, nullptr);
        png_set_bKGD(png, info, &background);
        png_set_pHYs(png, info, PixelsPerMetre(Params.ResolutionX),
                     PixelsPerMetre(Params.ResolutionY), PNG_RESOLUTION_METER);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
        png_set_compression_level(png, deflateLevel);
        png_write_info(png, info);
        if (colour) png_set_bgr(png);
        if (packed) png_set_packing(png);
        passes = png_set_interlace_handling(png);
    };
    if (!PngGuarded(png, writeHeader)) FailPngWrite(IoAborted, Failure);

    // libpng skips the rows an interlace pass does not carry; they need no building and are
    // handed this instead.
    std::vector<png_byte> skipped(passes > 1 ? size_t{width} * 4 : 0);
    for (int pass = 0; pass < passes && !IoAborted; ++pass) {
        for (png_uint_32 y = 0; y < height && !IoAborted; ++y) {
            const bool carried = passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, pass);
            // libpng copies a row before working on it: the picture is not changed.
            png_bytep row = carried ? const_cast<png_bytep>(encoder.Row(static_cast<int32_t>(y)))
                                    : skipped.data();
            auto writeRow = [&] { png_write_row(png, row); };
            if (!PngGuarded(png, writeRow)) FailPngWrite(IoAborted, Failure);
        }
    }
    if (!IoAborted) {
        auto writeEnd = [&] { png_write_end(png, nullptr); };
        if (!PngGuarded(png, writeEnd)) FailPngWrite(IoAborted, Failure);
        target.Flush();
    }
    return EndEncode();
}

} // namespace imaging
