#pragma once
// Helpers of the PNG tests: chunk listing, image data inflation, building files chunk by chunk,
// and pictures made by our own code.

#include "imaging/pixel_image.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pngtest {

struct TChunk {
    std::string Type;
    std::vector<uint8_t> Data;
};

inline uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint16_t BigEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline const uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The chunks of a PNG file in order; empty when the signature, a length or a CRC is wrong.
inline std::vector<TChunk> ParseChunks(const std::vector<uint8_t>& file) {
    std::vector<TChunk> chunks;
    if (file.size() < 8 || std::memcmp(file.data(), PngSignature, 8) != 0) return {};
    size_t pos = 8;
    while (pos + 12 <= file.size()) {
        uint32_t length = BigEndian32(&file[pos]);
        if (length > file.size() - pos - 12) return {};
        const uint8_t* typeAndData = &file[pos + 4];
        uint32_t crc = static_cast<uint32_t>(crc32(0, typeAndData, 4 + length));
        if (crc != BigEndian32(typeAndData + 4 + length)) return {};
        chunks.push_back({std::string(reinterpret_cast<const char*>(typeAndData), 4),
                          std::vector<uint8_t>(typeAndData + 4, typeAndData + 4 + length)});
        pos += 12 + length;
    }
    if (pos != file.size()) return {};
    return chunks;
}

inline const TChunk* FindChunk(const std::vector<TChunk>& chunks, const std::string& type) {
    for (const TChunk& c : chunks)
        if (c.Type == type) return &c;
    return nullptr;
}

// The zlib stream of all IDAT chunks, inflated (empty on a zlib error).
inline std::vector<uint8_t> InflateImageData(const std::vector<TChunk>& chunks) {
    std::vector<uint8_t> compressed;
    for (const TChunk& c : chunks)
        if (c.Type == "IDAT") compressed.insert(compressed.end(), c.Data.begin(), c.Data.end());
    std::vector<uint8_t> out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = compressed.data();
    z.avail_in = static_cast<uInt>(compressed.size());
    uint8_t buffer[16384];
    int ret = Z_OK;
    while (ret == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        ret = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return ret == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

// Builds a PNG file chunk by chunk (for files no encoder would make).
class TPngBuilder {
public:
    TPngBuilder() { bytes_.assign(PngSignature, PngSignature + 8); }

    TPngBuilder& Chunk(const std::string& type, const std::vector<uint8_t>& data) {
        Put32(static_cast<uint32_t>(data.size()));
        size_t start = bytes_.size();
        bytes_.insert(bytes_.end(), type.begin(), type.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        Put32(static_cast<uint32_t>(crc32(0, &bytes_[start], static_cast<uInt>(4 + data.size()))));
        return *this;
    }
    TPngBuilder& Ihdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                      uint8_t interlace = 0) {
        std::vector<uint8_t> d;
        Append32(d, width);
        Append32(d, height);
        d.insert(d.end(), {bitDepth, colourType, 0, 0, interlace});
        return Chunk("IHDR", d);
    }
    // One IDAT holding `raw` (filter bytes included) compressed.
    TPngBuilder& Idat(const std::vector<uint8_t>& raw) {
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::vector<uint8_t> z(size);
        compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
        z.resize(size);
        return Chunk("IDAT", z);
    }
    TPngBuilder& Iend() { return Chunk("IEND", {}); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    static void Append32(std::vector<uint8_t>& d, uint32_t v) {
        d.insert(d.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                           static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    }

private:
    void Put32(uint32_t v) { Append32(bytes_, v); }
    std::vector<uint8_t> bytes_;
};

// A picture of many colours: red = 7x, green = 5y, blue = x ^ y (each modulo 256).
inline void PaintGradient(imaging::TPixelImage& img) {
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            img.Pixel(x, y) = {static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(5 * y),
                               static_cast<uint8_t>(7 * x)};
}

} // namespace pngtest
