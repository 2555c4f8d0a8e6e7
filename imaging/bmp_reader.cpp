// BMP reading: the header check, then the rows (uncompressed, bit fields or run-length coded).
//
// OS/2 1.x core headers (12 bytes), Windows and OS/2 2.x info headers (16 bytes and up, only
// the first 64 interpreted); 1, 4, 8, 16, 24 and 32 bits; RLE4, RLE8 and bit fields; rows
// bottom-up or top-down. Every header field goes through TByteReader, the data offset is checked
// against the headers and the file, and the decoded size against size_limits.h before the image
// is allocated. A file whose pixel data ends early keeps its missing rows black; RLE codes that
// leave the image are clipped; palette indices beyond the palette give black.

#include "imaging/bmp_reader.h"

#include "imaging/bmp_format.h"
#include "imaging/byte_reader.h"
#include "imaging/resolution.h"
#include "imaging/size_limits.h"
#include "imaging/workspace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

namespace imaging {

namespace {

// One colour component of a 16- or 32-bit pixel: masked, then shifted so that the mask's top
// bit lands on bit 7 (lower bits of a narrower component stay 0).
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0; // right shift when positive, left shift when negative

    explicit TChannel(uint32_t mask = 0) : Mask(mask) {
        if (mask != 0) Shift = (31 - std::countl_zero(mask)) - 7;
    }
    uint8_t Extract(uint32_t value) const {
        uint32_t c = value & Mask;
        return static_cast<uint8_t>(Shift >= 0 ? c >> Shift : c << -Shift);
    }
};

// The bit counts this reader decodes, each with the compressions it is decoded with. Anything
// else (2 or 64 bits, JPEG or PNG payloads, OS/2 Huffman and RLE24...) cannot be decoded.
bool Decodable(uint16_t bitCount, uint32_t compression) {
    switch (bitCount) {
    case 1:
    case 24:
        return compression == BmpCompressNone;
    case 4:
        return compression == BmpCompressNone || compression == BmpCompressRle4;
    case 8:
        return compression == BmpCompressNone || compression == BmpCompressRle8;
    case 16:
    case 32:
        return compression == BmpCompressNone || compression == BmpCompressBitFields;
    default:
        return false;
    }
}

TIoError Truncated(std::string detail = {}) {
    return {TIoFailure::Truncated, std::move(detail)};
}
TIoError Damaged(std::string detail) {
    return {TIoFailure::Damaged, std::move(detail)};
}

} // namespace

TIoError ReadBmpHeader(std::span<const uint8_t> data, TBmpHeader& header) {
    TByteReader in(data);
    if (data.empty()) return {TIoFailure::EmptyFile, {}};
    if (in.U16() != BmpSignature) return {TIoFailure::WrongSignature, "BMP"};
    in.Skip(8); // file size and reserved words: often wrong, never needed
    uint32_t dataOffset = in.U32();
    uint32_t headerSize = in.U32();
    if (in.Failed()) return Truncated("in the file header");
    if (headerSize != BmpCoreHeaderBytes && headerSize < BmpMinInfoHeaderBytes)
        return Damaged("header size " + std::to_string(headerSize));
    if (headerSize > data.size() - BmpFileHeaderBytes) return Truncated("in the info header");
    size_t headerEnd = BmpFileHeaderBytes + headerSize;

    uint32_t paletteCount = 0;
    size_t paletteEntryBytes = 4;
    size_t paletteStart = headerEnd;
    if (headerSize == BmpCoreHeaderBytes) {
        header.Kind = bmpCoreOS2;
        header.Width = in.U16();
        header.Height = in.U16();
        in.Skip(2); // planes
        header.BitCount = in.U16();
        header.Compression = BmpCompressNone;
        paletteEntryBytes = 3;
        if (header.BitCount <= 8) paletteCount = 1u << header.BitCount;
    } else {
        header.Kind = headerSize == BmpOs2InfoHeaderBytes ? bmpInfoOS2
                      : headerSize == BmpInfoHeaderBytes  ? bmpInfo40
                                                          : bmpInfoOther;
        // Shorter headers read as if the missing fields were zero.
        std::array<uint8_t, BmpOs2InfoHeaderBytes> info{};
        in.Seek(BmpFileHeaderBytes);
        in.Bytes(info.data(), std::min<size_t>(headerSize, info.size()));
        header.Width = static_cast<int32_t>(LoadU32(&info[4]));
        int32_t height = static_cast<int32_t>(LoadU32(&info[8]));
        header.BitCount = LoadU16(&info[14]);
        header.Compression = LoadU32(&info[16]);
        header.ResolutionX = DotsPerInch(static_cast<int32_t>(LoadU32(&info[24])));
        header.ResolutionY = DotsPerInch(static_cast<int32_t>(LoadU32(&info[28])));
        uint32_t coloursUsed = LoadU32(&info[32]);
        if (header.Width < 0 || height == INT32_MIN)
            return Damaged("width " + std::to_string(header.Width) + ", height " +
                           std::to_string(height));
        header.TopDown = height < 0;
        header.Height = height < 0 ? -height : height;

        if (coloursUsed > 256) coloursUsed = 0;
        if (coloursUsed == 0 && header.BitCount <= 8) coloursUsed = 1u << header.BitCount;
        paletteCount = coloursUsed;

        if (header.Compression == BmpCompressBitFields) {
            if (headerSize >= BmpMasksInHeaderBytes) {
                for (int i = 0; i < 3; ++i)
                    header.Masks[i] = LoadU32(&info[40 + 4 * i]);
            } else {
                // A short header is followed by the masks, and only then by the palette.
                in.Seek(headerEnd);
                for (int i = 0; i < 3; ++i)
                    header.Masks[i] = in.U32();
                if (in.Failed()) return Truncated("in the bit-field masks");
                paletteStart = in.Position();
            }
        }
    }
    if (in.Failed()) return Truncated("in the info header");
    if (!Decodable(header.BitCount, header.Compression))
        return {TIoFailure::Unsupported, "BMP variant (" + std::to_string(header.BitCount) +
                                             " bits per pixel, compression " +
                                             std::to_string(header.Compression) + ")"};
    if (header.Compression == BmpCompressNone) {
        if (header.BitCount == 16) header.Masks = {0x7C00, 0x03E0, 0x001F};
        if (header.BitCount == 32) header.Masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }

    // The data offset may point into the palette (short OS/2 palettes do), never into the
    // headers or masks, and never past the end; the palette then stops at the offset.
    // Offset 0 means that the pixels follow the palette.
    size_t paletteBytes = size_t{paletteCount} * paletteEntryBytes;
    if (dataOffset != 0) {
        if (dataOffset < paletteStart)
            return Damaged("pixel data offset " + std::to_string(dataOffset) +
                           " inside the headers");
        if (dataOffset > data.size()) return Truncated("no pixel data");
        paletteBytes = std::min(paletteBytes, dataOffset - paletteStart);
        header.DataStart = dataOffset;
    } else {
        if (paletteBytes > data.size() - paletteStart) return Truncated("in the palette");
        header.DataStart = paletteStart + paletteBytes;
    }
    in.Seek(paletteStart);
    header.Palette.resize(paletteBytes / paletteEntryBytes);
    for (ColourTriple& entry : header.Palette) {
        entry.Blue = in.U8();
        entry.Green = in.U8();
        entry.Red = in.U8();
        if (paletteEntryBytes == 4) in.Skip(1);
    }
    if (in.Failed()) return Truncated("in the palette");
    return {};
}

namespace {

// Colour of each possible palette index; indices beyond the file's palette stay black.
using TPaletteLut = std::array<ColourTriple, 256>;

void DecodeRow(const TBmpHeader& header, const TPaletteLut& lut,
               const std::array<TChannel, 3>& channels, bool invertBits, const uint8_t* src,
               uint8_t* dst) {
    const int32_t width = header.Width;
    auto* out = reinterpret_cast<ColourTriple*>(dst);
    switch (header.BitCount) {
    case 1: {
        size_t bytes = (static_cast<size_t>(width) + 7) / 8;
        for (size_t i = 0; i < bytes; ++i)
            dst[i] = invertBits ? static_cast<uint8_t>(~src[i]) : src[i];
        // Bits past the last pixel are kept clear, so equal pictures have equal rows.
        if (width % 8 != 0) dst[bytes - 1] &= static_cast<uint8_t>(0xFF00u >> (width % 8));
        break;
    }
    case 4:
        for (int32_t x = 0; x < width; ++x)
            out[x] = lut[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)];
        break;
    case 8:
        for (int32_t x = 0; x < width; ++x)
            out[x] = lut[src[x]];
        break;
    case 16:
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v = LoadU16(src + 2 * static_cast<size_t>(x));
            out[x] = {channels[2].Extract(v), channels[1].Extract(v), channels[0].Extract(v)};
        }
        break;
    case 24:
        std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        break;
    case 32:
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v = LoadU32(src + 4 * static_cast<size_t>(x));
            out[x] = {channels[2].Extract(v), channels[1].Extract(v), channels[0].Extract(v)};
        }
        break;
    default:
        break;
    }
}

// Standard BMP run-length decoding (RLE8, or RLE4 with `fourBit`). Pixels that a run, an
// absolute run or a delta places outside the image are dropped; decoding stops at the end of
// the bitmap, when the rows run out, or when the data does. Pixels never written stay black.
void DecodeRle(std::span<const uint8_t> src, bool fourBit, bool topDown, const TPaletteLut& lut,
               TPixelImage& image) {
    const int64_t width = image.Width();
    const int64_t height = image.Height();
    int64_t x = 0;
    int64_t row = 0; // stored row: 0 is the bottom row of a bottom-up file
    auto put = [&](int64_t px, uint8_t index) {
        if (px < width) {
            auto y = static_cast<int32_t>(topDown ? row : height - 1 - row);
            image.Pixel(static_cast<int32_t>(px), y) = lut[index];
        }
    };
    size_t i = 0;
    const size_t n = src.size();
    while (row < height && i + 2 <= n) {
        uint8_t count = src[i];
        uint8_t value = src[i + 1];
        i += 2;
        if (count > 0) {
            int64_t visible = std::min<int64_t>(count, std::max<int64_t>(width - x, 0));
            for (int64_t k = 0; k < visible; ++k)
                put(x + k, fourBit ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            x += count;
        } else if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta: right and up (down the stored rows)
            if (i + 2 > n) break;
            x += src[i];
            row += src[i + 1];
            i += 2;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            size_t bytes = fourBit ? (value + 1u) / 2 : value;
            size_t present = std::min(bytes, n - i);
            int64_t pixels = std::min<int64_t>(value, fourBit ? 2 * static_cast<int64_t>(present)
                                                              : static_cast<int64_t>(present));
            int64_t visible = std::min<int64_t>(pixels, std::max<int64_t>(width - x, 0));
            for (int64_t k = 0; k < visible; ++k) {
                uint8_t b = src[i + static_cast<size_t>(fourBit ? k / 2 : k)];
                put(x + k, fourBit ? ((k & 1) ? b & 0x0F : b >> 4) : b);
            }
            if (present < bytes) break;
            x += value;
            i += bytes + (bytes & 1);
        }
    }
}

} // namespace

const TIoError& TWorkspaceIO::LoadBmpData(std::span<const uint8_t> data,
                                          const std::filesystem::path& sourcePath) {
    TPixelImage* target = BeginDecode();
    if (!target) return Failure;
    TPixelImage& image = *target;

    TBmpHeader header;
    if (TIoError error = ReadBmpHeader(data, header); error.Kind != TIoFailure::None) {
        FailLoad(std::move(error));
        EndLoad(sourcePath, FormatBmp);
        return Failure;
    }
    const bool rle = header.Compression == BmpCompressRle4 || header.Compression == BmpCompressRle8;
    Params.BmpHeaderKind = header.Kind;
    Params.BmpPacking = rle ? bmpRLE : bmpUncompressed;
    Params.ImageWidth = header.Width;
    Params.ImageHeight = header.Height;
    Params.ResolutionX = header.ResolutionX;
    Params.ResolutionY = header.ResolutionY;
    Params.ClearColorTable();
    Params.ColorTable = header.Palette;
    Params.ColorTableCount = static_cast<int32_t>(header.Palette.size());
    // Bits per sample: the index size of palette files, the component size otherwise.
    Params.SampleBits = header.BitCount <= 8 ? header.BitCount : header.BitCount == 16 ? 5 : 8;
    Params.SampleCount = header.BitCount <= 8 ? 1 : 3;

    // Without pixels there is no picture: the image keeps its old pixels, but the load counts
    // as failed so that nobody takes them for the file's. Sizes beyond the engine's limits and
    // files without a single byte of pixel data cannot be decoded either.
    TIoError refusal;
    if (header.Width <= 0 || header.Height <= 0)
        refusal = Damaged("no pixels (" + std::to_string(header.Width) + " \xC3\x97 " +
                          std::to_string(header.Height) + ")");
    else if (!SizeWithin(header.Width, header.Height, Limit))
        refusal = TooLargeError(header.Width, header.Height, Limit);
    else if (header.DataStart >= data.size())
        refusal = Truncated("no pixel data");
    if (refusal.Kind != TIoFailure::None) {
        FailLoad(std::move(refusal));
        EndLoad(sourcePath, FormatBmp);
        return Failure;
    }

    image.Allocate(header.Width, header.Height,
                   header.BitCount == 1 ? TPixelKind::pk1g : TPixelKind::pk24RGB);
    TPaletteLut lut{};
    std::copy_n(header.Palette.begin(), std::min<size_t>(header.Palette.size(), lut.size()),
                lut.begin());
    std::span<const uint8_t> pixels = data.subspan(header.DataStart);

    if (rle) {
        DecodeRle(pixels, header.Compression == BmpCompressRle4, header.TopDown, lut, image);
    } else {
        // A two-entry palette of white then black stores the picture inverted.
        const bool invertBits = header.BitCount == 1 && header.Palette.size() == 2 &&
                                header.Palette[0] == ColourTriple{255, 255, 255} &&
                                header.Palette[1] == ColourTriple{0, 0, 0};
        const std::array<TChannel, 3> channels{TChannel(header.Masks[0]), TChannel(header.Masks[1]),
                                               TChannel(header.Masks[2])};
        const auto rowBytes = static_cast<size_t>(*PaddedRowBytes(header.Width, header.BitCount));
        // Rows missing at the end of a short file stay black.
        const auto rows = static_cast<int32_t>(
            std::min<size_t>(static_cast<size_t>(header.Height), pixels.size() / rowBytes));
        for (int32_t r = 0; r < rows; ++r) {
            int32_t y = header.TopDown ? r : header.Height - 1 - r;
            DecodeRow(header, lut, channels, invertBits, pixels.data() + r * rowBytes,
                      image.Row(y));
        }
    }
    EndLoad(sourcePath, FormatBmp);
    return Failure;
}

} // namespace imaging
