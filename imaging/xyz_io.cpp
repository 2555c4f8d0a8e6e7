// XYZ reading: RPG Maker 2000's own picture format.
//
// Layout: the bytes "XYZ1", width and height as 16-bit little-endian, then one zlib stream
// that inflates to a 256-entry palette (red, green, blue bytes) followed by width x height
// palette indices, rows from the top. The picture loads like an 8-bit BMP: a 24-bit image
// without alpha plane, the palette in ColorTable.

#include "imaging/byte_reader.h"
#include "imaging/size_limits.h"
#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace imaging {

namespace {

constexpr uint8_t XyzSignature[4] = {'X', 'Y', 'Z', '1'};
constexpr size_t XyzHeaderBytes = 8;
constexpr size_t XyzPaletteEntries = 256;
constexpr size_t XyzPaletteBytes = XyzPaletteEntries * 3;

// Inflates `input` into exactly `expected` bytes. The output grows with what the stream really
// delivers (a header claiming a huge picture costs nothing until the data is there), and never
// beyond `expected`: bytes the stream holds past that are ignored. Kind None when it succeeded;
// Damaged or Truncated when the stream is damaged or ends early.
TIoError InflateExactly(std::span<const uint8_t> input, size_t expected,
                        std::vector<uint8_t>& out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {TIoFailure::Damaged, "zlib cannot start"};
    struct TEnd {
        z_stream* Stream;
        ~TEnd() { inflateEnd(Stream); }
    } end{&zs};

    constexpr size_t Chunk = size_t{1} << 16;
    out.clear();
    size_t consumed = 0;
    while (out.size() < expected) {
        size_t have = out.size();
        size_t room = std::min(Chunk, expected - have);
        out.resize(have + room);
        // zlib counts in 32-bit units; feed the input in pieces it can count.
        uInt inChunk = static_cast<uInt>(std::min<size_t>(input.size() - consumed, 1u << 30));
        zs.next_in = const_cast<Bytef*>(input.data() + consumed);
        zs.avail_in = inChunk;
        zs.next_out = out.data() + have;
        zs.avail_out = static_cast<uInt>(room);
        int status = inflate(&zs, Z_NO_FLUSH);
        consumed += inChunk - zs.avail_in;
        size_t produced = room - zs.avail_out;
        out.resize(have + produced);
        if (status == Z_STREAM_END) break;
        if (status == Z_BUF_ERROR) return {TIoFailure::Truncated, {}}; // input exhausted
        if (status != Z_OK) return {TIoFailure::Damaged, zs.msg ? zs.msg : "zlib"};
    }
    if (out.size() != expected) return {TIoFailure::Truncated, {}};
    return {};
}

} // namespace

const TIoError& TWorkspaceIO::LoadXyzData(std::span<const uint8_t> data,
                                          const std::filesystem::path& sourcePath) {
    TPixelImage* target = BeginDecode();
    if (!target) return Failure;
    TPixelImage& image = *target;

    auto decode = [&]() -> TIoError {
        if (data.empty()) return {TIoFailure::EmptyFile, {}};
        if (data.size() < sizeof XyzSignature ||
            std::memcmp(data.data(), XyzSignature, sizeof XyzSignature) != 0)
            return {TIoFailure::WrongSignature, "XYZ"};
        if (data.size() < XyzHeaderBytes) return {TIoFailure::Truncated, "in the header"};
        TByteReader in(data);
        in.Skip(sizeof XyzSignature);
        const int32_t width = in.U16();
        const int32_t height = in.U16();
        if (width == 0 || height == 0)
            return {TIoFailure::Damaged, "no pixels (" + std::to_string(width) + " \xC3\x97 " +
                                             std::to_string(height) + ")"};
        if (!SizeWithin(width, height, Limit)) return TooLargeError(width, height, Limit);
        const auto pixels = static_cast<size_t>(*CheckedMul(width, height));

        std::vector<uint8_t> body;
        if (TIoError error = InflateExactly(in.Rest(), XyzPaletteBytes + pixels, body);
            error.Kind != TIoFailure::None)
            return error;

        std::vector<ColourTriple> palette(XyzPaletteEntries);
        for (size_t i = 0; i < XyzPaletteEntries; ++i)
            palette[i] = {body[3 * i + 2], body[3 * i + 1], body[3 * i]};
        image.Allocate(width, height, TPixelKind::pk24RGB);
        const uint8_t* indices = body.data() + XyzPaletteBytes;
        for (int32_t y = 0; y < height; ++y) {
            ColourTriple* row = &image.Pixel(0, y);
            const uint8_t* src = indices + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int32_t x = 0; x < width; ++x)
                row[x] = palette[src[x]];
        }

        Params.ImageWidth = width;
        Params.ImageHeight = height;
        Params.SampleBits = 8;
        Params.SampleCount = 1;
        // The format stores no resolution.
        Params.ResolutionX = DefaultResolution;
        Params.ResolutionY = DefaultResolution;
        Params.ClearColorTable();
        Params.ColorTable = std::move(palette);
        Params.ColorTableCount = static_cast<int32_t>(XyzPaletteEntries);
        return {};
    };
    if (TIoError error = decode(); error.Failed()) FailLoad(std::move(error));
    EndLoad(sourcePath, FormatXyz);
    return Failure;
}

} // namespace imaging
