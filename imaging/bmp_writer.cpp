/*
 * Writes the workspace image to a byte sink as a BMP file. TBmpEncoder turns the file parameters
 * into a plan (bit count, header kind, whether to run-length code) and prepares a palette,
 * quantized for 4 and 8 bits or chosen from two colours for 1 bit, plus a 24-bit working copy when
 * the image is in another pixel kind. SaveBmpTo writes provisional headers, the palette, the rows
 * from bottom to top and an RLE trailer through TBmpOut, then seeks back and rewrites the headers
 * with the sizes measured from the sink. EncodeBmpRleRow codes one row of palette indices.
 */
#include "imaging/bmp_writer.h"

#include "imaging/bmp_format.h"
#include "imaging/byte_reader.h"
#include "imaging/palette_index.h"
#include "imaging/quantizer.h"
#include "imaging/resolution.h"
#include "imaging/size_limits.h"
#include "imaging/two_level.h"
#include "imaging/workspace.h"

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

// Writes to a sink, recording a short write in `aborted` and writing nothing after one.
class TBmpOut {
public:
    // `aborted` is the caller's flag, so a failed write is visible there and silences every later
    // Put through any TBmpOut sharing it.
    TBmpOut(TByteSink& sink, bool& aborted) : sink_(sink), aborted_(aborted) {}
    void Put(const void* data, size_t size) {
        if (!aborted_ && size > 0 && !sink_.Write(data, size)) aborted_ = true;
    }
    void Put(const std::vector<uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }

private:
    TByteSink& sink_;
    bool& aborted_;
};

// Dereferences the optional result unchecked, so callers rely on the width and bit count having a
// valid padded size.
size_t RowBytes(int32_t width, int bitCount) {
    return static_cast<size_t>(*PaddedRowBytes(width, bitCount));
}

} // namespace

// --- the plan --------------------------------------------------------------------------------

TBmpEncoder::TBmpEncoder(const TFileParams& params, const TPixelImage& image) : image_(image) {
    // Sample bits of 1 or 4 are kept; any other single-sample image is saved at 8 bits, and
    // everything else at 24.
    plan_.BitCount = (params.SampleBits == 1 || params.SampleBits == 4) ? params.SampleBits
                     : params.SampleCount == 1                          ? 8
                                                                        : 24;
    plan_.HeaderKind = params.BmpHeaderKind == bmpCoreOS2   ? bmpCoreOS2
                       : params.BmpHeaderKind == bmpInfoOS2 ? bmpInfoOS2
                                                            : bmpInfo40;
    plan_.HeaderBytes = plan_.HeaderKind == bmpCoreOS2   ? BmpCoreHeaderBytes
                        : plan_.HeaderKind == bmpInfoOS2 ? BmpOs2InfoHeaderBytes
                                                         : BmpInfoHeaderBytes;
    // OS/2 core headers have no compression field, so they never get RLE; only 4- and 8-bit plans
    // can.
    plan_.Rle = plan_.HeaderKind != bmpCoreOS2 && params.BmpPacking == bmpRLE &&
                (plan_.BitCount == 4 || plan_.BitCount == 8);

    // A 1-bit plan over a 1-bit image copies the packed rows directly; every other case reads
    // colours from work_, widened first unless it is already 24-bit RGB.
    bitForBit_ = plan_.BitCount == 1 && image.Kind() == TPixelKind::pk1g;
    work_ = &image;
    if (image.Kind() != TPixelKind::pk24RGB && !bitForBit_) {
        widened_ = std::make_unique<TPixelImage>(WidenTo24Bit(image));
        work_ = widened_.get();
    }

    if (plan_.BitCount == 4 || plan_.BitCount == 8) {
        const int32_t n = 1 << plan_.BitCount;
        plan_.Palette.resize(static_cast<size_t>(n));
        // An empty image gets no quantizer or palette index, leaving the palette at its 2^bits
        // default entries.
        if (!work_->Empty()) {
            quantizer_ = std::make_unique<TQuantizer>(*work_, n, plan_.Palette.data());
            paletteIndex_ = std::make_unique<TPaletteIndex>(*quantizer_, plan_.Palette.data());
        }
        indices_.resize(static_cast<size_t>(image.Width()));
    } else if (plan_.BitCount == 1) {
        if (bitForBit_) {
            plan_.Palette = {{0, 0, 0}, {255, 255, 255}};
        } else {
            ChooseTwoColours();
        }
    }
}

TBmpEncoder::~TBmpEncoder() = default;

// The first colour met is entry 0, the second entry 1 (scanning from the top).
void TBmpEncoder::ChooseTwoColours() {
    // If the image holds fewer than two distinct colours, twoColours_ stays false and EncodeRow
    // leaves every bit clear, so all pixels use entry 0.
    plan_.Palette = {{}, {}};
    size_t found = 0;
    for (int32_t y = 0; y < work_->Height() && found < 2; ++y)
        for (int32_t x = 0; x < work_->Width() && found < 2; ++x) {
            const ColourTriple& c = work_->Pixel(x, y);
            // The first pixel always fills entry 0; later pixels equal to it are skipped, and the
            // first different one fills entry 1 and ends both loops.
            if (found == 0 || c != plan_.Palette[0]) plan_.Palette[found++] = c;
        }
    twoColours_ = found == 2;
}

// --- the parts of the file -------------------------------------------------------------------

std::vector<uint8_t> TBmpEncoder::Headers(int32_t resolutionX, int32_t resolutionY,
                                          std::optional<TBmpSizes> sizes) const {
    const auto bitCount = static_cast<uint16_t>(plan_.BitCount);
    // The provisional pass stores bit count 0 as well as zero sizes, so a file left after an
    // aborted save fails the reader's Decodable check instead of decoding as a picture.
    const uint16_t storedBitCount = sizes ? bitCount : 0;
    const TBmpSizes stored = sizes.value_or(TBmpSizes{});
    std::vector<uint8_t> headers(BmpFileHeaderBytes + plan_.HeaderBytes, 0);
    uint8_t* info = headers.data() + BmpFileHeaderBytes;
    StoreU16(headers.data(), BmpSignature);
    StoreU32(headers.data() + 2, stored.FileBytes);
    StoreU32(headers.data() + 10, stored.DataOffset);
    StoreU32(info, plan_.HeaderBytes);
    if (plan_.HeaderKind == bmpCoreOS2) {
        // The core header holds 16-bit dimensions, so width and height are narrowed here.
        StoreU16(info + 4, static_cast<uint16_t>(image_.Width()));
        StoreU16(info + 6, static_cast<uint16_t>(image_.Height()));
        StoreU16(info + 8, 1);
        StoreU16(info + 10, storedBitCount);
    } else {
        StoreU32(info + 4, static_cast<uint32_t>(image_.Width()));
        StoreU32(info + 8, static_cast<uint32_t>(image_.Height()));
        StoreU16(info + 12, 1);
        StoreU16(info + 14, storedBitCount);
        StoreU32(info + 16, !plan_.Rle      ? BmpCompressNone
                            : bitCount == 4 ? BmpCompressRle4
                                            : BmpCompressRle8);
        StoreU32(info + 20, stored.PixelBytes);
        StoreU32(info + 24, PixelsPerMetre(resolutionX));
        StoreU32(info + 28, PixelsPerMetre(resolutionY));
        // Colours used, then "important colours", which this writer has always set to
        // 2^bits, also at 24 bits.
        StoreU32(info + 32, bitCount <= 8 ? 1u << bitCount : 0u);
        StoreU32(info + 36, 1u << bitCount);
    }
    return headers;
}

std::vector<uint8_t> TBmpEncoder::PaletteBytes() const {
    std::vector<uint8_t> bytes;
    for (const ColourTriple& c : plan_.Palette) {
        bytes.insert(bytes.end(), {c.Blue, c.Green, c.Red});
        // Info headers use 4-byte blue, green, red, zero entries; core headers use 3-byte entries,
        // matching the reader's palette entry size.
        if (plan_.HeaderKind != bmpCoreOS2) bytes.push_back(0);
    }
    return bytes;
}

void TBmpEncoder::EncodeRow(int32_t y, std::vector<uint8_t>& out) {
    const int32_t width = image_.Width();
    const int bitCount = plan_.BitCount;
    // With RLE the row length varies, so the vector is cleared rather than sized in advance.
    out.clear();
    if (bitCount == 4 || bitCount == 8) {
        paletteIndex_->IndexRow(&work_->Pixel(0, y), width, indices_.data());
        if (plan_.Rle) {
            EncodeBmpRleRow(indices_.data(), width, bitCount == 4, out);
            return;
        }
        out.resize(RowBytes(width, bitCount), 0);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t index = indices_[static_cast<size_t>(x)];
            // At 4 bits, even x fills the high nibble and odd x the low one: index 7 at x = 2 and
            // index 5 at x = 3 give byte 1 = 0x75.
            if (bitCount == 8)
                out[static_cast<size_t>(x)] = index;
            else
                out[static_cast<size_t>(x) / 2] |=
                    static_cast<uint8_t>((x & 1) ? index : index << 4);
        }
    } else if (bitCount == 1) {
        out.resize(RowBytes(width, bitCount), 0);
        if (bitForBit_) {
            std::memcpy(out.data(), image_.Row(y), (static_cast<size_t>(width) + 7) / 8);
            // Clears the bits past the last pixel: width 10 keeps mask 0xFF00 >> 2 = 0x3FC0,
            // narrowed to 0xC0, so only the top two bits of byte 1 survive.
            if (width % 8 != 0)
                out[static_cast<size_t>(width) / 8] &= static_cast<uint8_t>(0xFF00u >> (width % 8));
        } else if (twoColours_) {
            // Pixels of the second colour set their bit; with more than two colours, every
            // other colour falls to entry 0.
            for (int32_t x = 0; x < width; ++x)
                if (work_->Pixel(x, y) == plan_.Palette[1])
                    out[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80u >> (x & 7));
        }
    } else {
        out.resize(RowBytes(width, bitCount), 0);
        std::memcpy(out.data(), work_->Row(y), static_cast<size_t>(width) * 3);
    }
}

std::vector<uint8_t> TBmpEncoder::Trailer() const {
    // Escape 0, 1 marks the end of the bitmap, where the reader's DecodeRle stops.
    if (plan_.Rle) return {0, 1};
    return {};
}

// --- run-length coding -----------------------------------------------------------------------

// Pending pixels go out in pieces of at most 255: one as a run of 1, two as
// two runs of 1 (RLE8) or one two-pixel run (RLE4), more in absolute mode.
void EncodeBmpRleRow(const uint8_t* indices, int32_t count, bool fourBit,
                     std::vector<uint8_t>& out) {
    auto push = [&out](unsigned v) { out.push_back(static_cast<uint8_t>(v)); };
    auto flush = [&](int32_t from, int32_t to) {
        while (from < to) {
            int32_t k = std::min(to - from, 255);
            const uint8_t* p = indices + from;
            // Counts 1 and 2 cannot use absolute mode, because escapes 0, 1 and 0, 2 mean end of
            // bitmap and delta.
            if (k == 1) {
                push(1);
                push(fourBit ? p[0] << 4 : p[0]);
            } else if (k == 2 && fourBit) {
                push(2);
                push((p[0] << 4) | p[1]);
            } else if (k == 2) {
                push(1);
                push(p[0]);
                push(1);
                push(p[1]);
            } else {
                push(0);
                push(static_cast<unsigned>(k));
                size_t bytes = 0;
                if (fourBit) {
                    // Two indices per byte, the last low nibble padded with 0 for odd k: k = 5
                    // gives 3 bytes plus one pad byte, as the reader skips bytes + (bytes & 1).
                    for (int32_t j = 0; j < k; j += 2, ++bytes)
                        push((p[j] << 4) | (j + 1 < k ? p[j + 1] : 0));
                } else {
                    out.insert(out.end(), p, p + k);
                    bytes = static_cast<size_t>(k);
                }
                if (bytes & 1) push(0);
            }
            from += k;
        }
    };
    int32_t p = 0;
    int32_t pending = 0;
    // pending marks the first index not yet emitted; pixels between it and p go out as literals
    // once a run of two equal neighbours starts or the row ends.
    while (p < count) {
        if (p - pending > 255) {
            flush(pending, p);
            pending = p;
        }
        if (p + 1 < count && indices[p] == indices[p + 1]) {
            flush(pending, p);
            int32_t end = p + 1;
            // A run of 3, 3, 3 then 7 emits 3, 3 for the run; the lone 7 then flushes as 1, 7,
            // followed by the 0, 0 end of line.
            while (end < count && indices[end] == indices[p] && end - p < 255)
                ++end;
            push(static_cast<unsigned>(end - p));
            // At 4 bits both nibbles carry the same index, so the decoder's alternating nibbles
            // repeat it.
            push(fourBit ? (indices[p] << 4) | indices[p] : indices[p]);
            pending = p = end;
        } else {
            ++p;
        }
    }
    flush(pending, count);
    push(0);
    push(0);
}

// --- the save ------------------------------------------------------------------------------

const TIoError& TWorkspaceIO::SaveBmpTo(TByteSink& sink) {
    IoAborted = false;
    Failure = {};
    // Without a workspace nothing is written and the cleared failure is returned.
    if (!workspace_) return Failure;
    const TPixelImage& image = workspace_->Image();
    TBmpEncoder encoder(Params, image);
    const TBmpPlan& plan = encoder.Plan();
    if (plan.BitCount <= 8) {
        Params.ClearColorTable();
        Params.ColorTable = plan.Palette;
        Params.ColorTableCount = static_cast<int32_t>(plan.Palette.size());
    }

    // The headers go out first provisional, and again complete once the rows are written.
    TBmpOut out(sink, IoAborted);
    // Sizes are measured from the sink position at the start, so the file need not begin at offset
    // 0 of the sink.
    const uint64_t start = sink.Tell();
    out.Put(encoder.Headers(Params.ResolutionX, Params.ResolutionY, std::nullopt));
    out.Put(encoder.PaletteBytes());
    const uint64_t dataStart = sink.Tell();
    std::vector<uint8_t> row;
    // The height is stored positive, so rows go out from the bottom row up.
    for (int32_t y = image.Height() - 1; y >= 0 && !IoAborted; --y) {
        encoder.EncodeRow(y, row);
        out.Put(row);
    }
    out.Put(encoder.Trailer());
    // An aborted save keeps the provisional headers with zero sizes and zero bit count.
    if (IoAborted) return EndEncode();

    const uint64_t end = sink.Tell();
    const TBmpSizes sizes{static_cast<uint32_t>(end - start),
                          static_cast<uint32_t>(dataStart - start),
                          static_cast<uint32_t>(end - dataStart)};
    // The final headers have the same length as the provisional ones, since their size depends
    // only on the plan, so they overwrite them exactly.
    const std::vector<uint8_t> headers =
        encoder.Headers(Params.ResolutionX, Params.ResolutionY, sizes);
    if (!sink.Seek(start)) IoAborted = true;
    out.Put(headers);
    // Returning to the end leaves the sink positioned after the file for any later writes.
    if (!IoAborted && !sink.Seek(end)) IoAborted = true;
    return EndEncode();
}

} // namespace imaging
