// BMP reading and writing.
//
// Reader: OS/2 1.x core headers (12 bytes), Windows and OS/2 2.x info headers (16 bytes and
// up, only the first 64 interpreted); 1, 4, 8, 16, 24 and 32 bits; RLE4, RLE8 and bit fields;
// rows bottom-up or top-down. Every header field goes through TByteReader, the data offset is
// checked against the headers and the file, and the decoded size against size_limits.h before
// the image is allocated. A file whose pixel data ends early keeps its missing rows black; RLE
// codes that leave the image are clipped; palette indices beyond the palette give black.
//
// Writer: 1, 4, 8 and 24 bits, core, 40- and 64-byte headers, RLE4/RLE8 for 4 and 8 bits.

#include "imaging/byte_reader.h"
#include "imaging/quantizer.h"
#include "imaging/size_limits.h"
#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace imaging {

namespace {

constexpr uint16_t BmpSignature = 0x4D42; // "BM"
constexpr size_t FileHeaderBytes = 14;
constexpr uint32_t CoreHeaderBytes = 12;
// Shortest info header that still holds the bit count (OS/2 2.x may cut its header there).
constexpr uint32_t MinInfoHeaderBytes = 16;
constexpr uint32_t InfoHeaderBytes = 40;
constexpr uint32_t Os2InfoHeaderBytes = 64;
// Headers of 52 bytes and more carry the bit-field masks themselves (bytes 40 to 51).
constexpr uint32_t MasksInHeaderBytes = 52;

enum : uint32_t { CompressNone = 0, CompressRle8 = 1, CompressRle4 = 2, CompressBitFields = 3 };

// Colour of each possible palette index; indices beyond the file's palette stay black.
using TPaletteLut = std::array<ColourTriple, 256>;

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

struct TBmpHeader {
    TBmpHeaderKind Kind = bmpInfo40;
    int32_t Width = 0;
    int32_t Height = 0; // absolute value
    bool TopDown = false;
    uint16_t BitCount = 0;
    uint32_t Compression = CompressNone;
    int32_t ResolutionX = DefaultResolution;
    int32_t ResolutionY = DefaultResolution;
    std::vector<ColourTriple> Palette;
    std::array<uint32_t, 3> Masks{}; // red, green, blue
    size_t DataStart = 0;
};

int32_t DotsPerInch(int32_t pixelsPerMetre) {
    if (pixelsPerMetre == 0) return DefaultResolution;
    return RoundHalfEven(pixelsPerMetre / 100.0 * 2.54);
}

int32_t PixelsPerMetre(int32_t dotsPerInch) {
    return RoundHalfEven(dotsPerInch / 2.54 * 100.0);
}

// The bit counts this reader decodes, each with the compressions it is decoded with. Anything
// else (2 or 64 bits, JPEG or PNG payloads, OS/2 Huffman and RLE24...) cannot be decoded.
bool Decodable(uint16_t bitCount, uint32_t compression) {
    switch (bitCount) {
    case 1:
    case 24:
        return compression == CompressNone;
    case 4:
        return compression == CompressNone || compression == CompressRle4;
    case 8:
        return compression == CompressNone || compression == CompressRle8;
    case 16:
    case 32:
        return compression == CompressNone || compression == CompressBitFields;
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

// Reads and checks everything in front of the pixel data. A failure kind other than None: the
// file cannot be decoded (nothing of `header` is then meaningful).
TIoError ReadBmpHeader(std::span<const uint8_t> data, TBmpHeader& header) {
    TByteReader in(data);
    if (data.empty()) return {TIoFailure::EmptyFile, {}};
    if (in.U16() != BmpSignature) return {TIoFailure::WrongSignature, "BMP"};
    in.Skip(8); // file size and reserved words: often wrong, never needed
    uint32_t dataOffset = in.U32();
    uint32_t headerSize = in.U32();
    if (in.Failed()) return Truncated("in the file header");
    if (headerSize != CoreHeaderBytes && headerSize < MinInfoHeaderBytes)
        return Damaged("header size " + std::to_string(headerSize));
    if (headerSize > data.size() - FileHeaderBytes) return Truncated("in the info header");
    size_t headerEnd = FileHeaderBytes + headerSize;

    uint32_t paletteCount = 0;
    size_t paletteEntryBytes = 4;
    size_t paletteStart = headerEnd;
    if (headerSize == CoreHeaderBytes) {
        header.Kind = bmpCoreOS2;
        header.Width = in.U16();
        header.Height = in.U16();
        in.Skip(2); // planes
        header.BitCount = in.U16();
        header.Compression = CompressNone;
        paletteEntryBytes = 3;
        if (header.BitCount <= 8) paletteCount = 1u << header.BitCount;
    } else {
        header.Kind = headerSize == Os2InfoHeaderBytes ? bmpInfoOS2
                      : headerSize == InfoHeaderBytes  ? bmpInfo40
                                                       : bmpInfoOther;
        // Shorter headers read as if the missing fields were zero.
        std::array<uint8_t, Os2InfoHeaderBytes> info{};
        in.Seek(FileHeaderBytes);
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

        if (header.Compression == CompressBitFields) {
            if (headerSize >= MasksInHeaderBytes) {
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
    if (header.Compression == CompressNone) {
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

// --- writer helpers --------------------------------------------------------------------------

// Writes to a sink, recording a short write in `aborted` and writing nothing after one.
class TBmpOut {
public:
    TBmpOut(TByteSink& sink, bool& aborted) : sink_(sink), aborted_(aborted) {}
    void Put(const void* data, size_t size) {
        if (!aborted_ && size > 0 && !sink_.Write(data, size)) aborted_ = true;
    }
    void Put(const std::vector<uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }

private:
    TByteSink& sink_;
    bool& aborted_;
};

// A 24-bit copy of an image of another kind (a two-level image: bit 1 white, 0 black).
TPixelImage As24Bit(const TPixelImage& image) {
    TPixelImage wide(image.Width(), image.Height(), pk24RGB);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            TColor c = image.GetColour(x, y);
            if (c != NoColour) wide.Pixel(x, y) = ToTriple(c);
        }
    return wide;
}

// Run-length encoding of one row of palette indices (one index per element), ended by the
// end-of-line code. Pending pixels go out in pieces of at most 255: one as a run of 1, two as
// two runs of 1 (RLE8) or one two-pixel run (RLE4), more in absolute mode.
void EncodeBmpRleRow(const uint8_t* indices, int32_t count, bool fourBit,
                     std::vector<uint8_t>& out) {
    auto push = [&out](unsigned v) { out.push_back(static_cast<uint8_t>(v)); };
    auto flush = [&](int32_t from, int32_t to) {
        while (from < to) {
            int32_t k = std::min(to - from, 255);
            const uint8_t* p = indices + from;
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
    while (p < count) {
        if (p - pending > 255) {
            flush(pending, p);
            pending = p;
        }
        if (p + 1 < count && indices[p] == indices[p + 1]) {
            flush(pending, p);
            int32_t end = p + 1;
            while (end < count && indices[end] == indices[p] && end - p < 255)
                ++end;
            push(static_cast<unsigned>(end - p));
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

} // namespace

void TWorkspaceIO::LoadBmpData(std::span<const uint8_t> data,
                               const std::filesystem::path& sourcePath) {
    TPixelImage* target = BeginDecode();
    if (!target) return;
    TPixelImage& image = *target;

    TBmpHeader header;
    if (TIoError error = ReadBmpHeader(data, header); error.Kind != TIoFailure::None) {
        FailLoad(std::move(error));
        EndLoad(sourcePath, FormatBmp);
        return;
    }
    const bool rle = header.Compression == CompressRle4 || header.Compression == CompressRle8;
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
        return;
    }

    image.Allocate(header.Width, header.Height, header.BitCount == 1 ? pk1g : pk24RGB);
    TPaletteLut lut{};
    std::copy_n(header.Palette.begin(), std::min<size_t>(header.Palette.size(), lut.size()),
                lut.begin());
    std::span<const uint8_t> pixels = data.subspan(header.DataStart);

    if (rle) {
        DecodeRle(pixels, header.Compression == CompressRle4, header.TopDown, lut, image);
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
}

void TWorkspaceIO::SaveBmpTo(TByteSink& sink) {
    IoAborted = false;
    if (!workspace_) return;
    const TPixelImage& image = workspace_->Image();
    TBmpOut out(sink, IoAborted);

    const int bitCount = (Params.SampleBits == 1 || Params.SampleBits == 4) ? Params.SampleBits
                         : Params.SampleCount == 1                          ? 8
                                                                            : 24;
    const bool core = Params.BmpHeaderKind == bmpCoreOS2;
    const uint32_t headerSize = core                                 ? CoreHeaderBytes
                                : Params.BmpHeaderKind == bmpInfoOS2 ? Os2InfoHeaderBytes
                                                                     : InfoHeaderBytes;
    const bool rle = !core && Params.BmpPacking == bmpRLE && (bitCount == 4 || bitCount == 8);
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    const uint64_t start = sink.Tell();

    // File and info header with the fields that are only known at the end left zero.
    std::vector<uint8_t> headers(FileHeaderBytes + headerSize, 0);
    uint8_t* info = headers.data() + FileHeaderBytes;
    StoreU16(headers.data(), BmpSignature);
    StoreU32(info, headerSize);
    if (core) {
        StoreU16(info + 4, static_cast<uint16_t>(width));
        StoreU16(info + 6, static_cast<uint16_t>(height));
        StoreU16(info + 8, 1);
    } else {
        StoreU32(info + 4, static_cast<uint32_t>(width));
        StoreU32(info + 8, static_cast<uint32_t>(height));
        StoreU16(info + 12, 1);
        StoreU32(info + 16, !rle ? CompressNone : bitCount == 4 ? CompressRle4 : CompressRle8);
        StoreU32(info + 24, static_cast<uint32_t>(PixelsPerMetre(Params.ResolutionX)));
        StoreU32(info + 28, static_cast<uint32_t>(PixelsPerMetre(Params.ResolutionY)));
        StoreU32(info + 32, bitCount <= 8 ? 1u << bitCount : 0u);
        StoreU32(info + 36, 1u << bitCount);
    }
    out.Put(headers);

    auto putPalette = [&](const std::vector<ColourTriple>& palette) {
        std::vector<uint8_t> bytes;
        for (const ColourTriple& c : palette) {
            bytes.insert(bytes.end(), {c.Blue, c.Green, c.Red});
            if (!core) bytes.push_back(0);
        }
        out.Put(bytes);
    };

    const size_t rowBytes = static_cast<size_t>(*PaddedRowBytes(width, bitCount));
    std::vector<uint8_t> row(rowBytes);
    uint64_t dataStart = 0;

    // Working image: the image, or a 24-bit copy of a two-level one (which a 1-bit file takes
    // bit for bit instead).
    const bool bitForBit = bitCount == 1 && image.Kind() == pk1g;
    std::unique_ptr<TPixelImage> widened;
    const TPixelImage* work = &image;
    if (image.Kind() != pk24RGB && !bitForBit) {
        widened = std::make_unique<TPixelImage>(As24Bit(image));
        work = widened.get();
    }

    if (bitCount == 4 || bitCount == 8) {
        const int32_t n = 1 << bitCount;
        std::vector<ColourTriple> palette(static_cast<size_t>(n));
        std::unique_ptr<TQuantizer> quantizer;
        if (!work->Empty()) quantizer = std::make_unique<TQuantizer>(*work, n, palette.data());
        Params.ClearColorTable();
        Params.ColorTable = palette;
        Params.ColorTableCount = n;
        putPalette(palette);
        dataStart = sink.Tell();

        std::vector<uint8_t> indices(static_cast<size_t>(width));
        std::vector<uint8_t> encoded;
        for (int32_t y = height - 1; y >= 0 && !IoAborted; --y) {
            for (int32_t x = 0; x < width; ++x) {
                int32_t index = quantizer->ColorIndex(work->Pixel(x, y));
                indices[static_cast<size_t>(x)] =
                    static_cast<uint8_t>(index >= 0 && index < n ? index : 0);
            }
            if (rle) {
                encoded.clear();
                EncodeBmpRleRow(indices.data(), width, bitCount == 4, encoded);
                out.Put(encoded);
            } else {
                std::fill(row.begin(), row.end(), 0);
                for (int32_t x = 0; x < width; ++x) {
                    uint8_t index = indices[static_cast<size_t>(x)];
                    if (bitCount == 8)
                        row[static_cast<size_t>(x)] = index;
                    else
                        row[static_cast<size_t>(x) / 2] |=
                            static_cast<uint8_t>((x & 1) ? index : index << 4);
                }
                out.Put(row);
            }
        }
        if (rle) out.Put("\0\1", 2);
    } else if (bitCount == 1) {
        std::vector<ColourTriple> palette{{0, 0, 0}, {255, 255, 255}};
        int found = 2;
        if (!bitForBit) {
            // The first colour met is entry 0, the second entry 1 (scanning from the top).
            palette = {{}, {}};
            found = 0;
            for (int32_t y = 0; y < height && found < 2; ++y)
                for (int32_t x = 0; x < width && found < 2; ++x) {
                    const ColourTriple& c = work->Pixel(x, y);
                    if (found == 0 || c != palette[0]) palette[static_cast<size_t>(found++)] = c;
                }
        }
        Params.ClearColorTable();
        Params.ColorTable = palette;
        Params.ColorTableCount = 2;
        putPalette(palette);
        dataStart = sink.Tell();
        for (int32_t y = height - 1; y >= 0 && !IoAborted; --y) {
            std::fill(row.begin(), row.end(), 0);
            if (bitForBit) {
                std::memcpy(row.data(), image.Row(y), (static_cast<size_t>(width) + 7) / 8);
                if (width % 8 != 0)
                    row[static_cast<size_t>(width) / 8] &=
                        static_cast<uint8_t>(0xFF00u >> (width % 8));
            } else if (found == 2) {
                // Pixels of the second colour set their bit; with more than two colours,
                // every other colour falls to entry 0.
                for (int32_t x = 0; x < width; ++x)
                    if (work->Pixel(x, y) == palette[1])
                        row[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80u >> (x & 7));
            }
            out.Put(row);
        }
    } else {
        dataStart = sink.Tell();
        for (int32_t y = height - 1; y >= 0 && !IoAborted; --y) {
            std::memcpy(row.data(), work->Row(y), static_cast<size_t>(width) * 3);
            out.Put(row);
        }
    }
    if (IoAborted) return;

    const uint64_t end = sink.Tell();
    StoreU32(headers.data() + 2, static_cast<uint32_t>(end - start));
    StoreU32(headers.data() + 10, static_cast<uint32_t>(dataStart - start));
    if (core) {
        StoreU16(info + 10, static_cast<uint16_t>(bitCount));
    } else {
        StoreU16(info + 14, static_cast<uint16_t>(bitCount));
        StoreU32(info + 20, static_cast<uint32_t>(end - dataStart));
    }
    if (!sink.Seek(start)) IoAborted = true;
    out.Put(headers);
    if (!IoAborted && !sink.Seek(end)) IoAborted = true;
}

} // namespace imaging
