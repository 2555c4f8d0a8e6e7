#pragma once
// Helpers shared by the BMP and XYZ tests: building BMP files byte by byte, reading reference
// PNGs with libpng's simplified API, and comparing decoded images with them.

#include "imaging/pixel_image.h"
#include "imaging/workspace_io.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace imaging::testing {

inline std::filesystem::path TestData(const std::string& relative) {
    return std::filesystem::path(IMAGING_TEST_DATA) / relative;
}

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// A BMP file put together field by field, so that tests can write exactly the header they
// mean (valid or not). Defaults: a 4 x 3, 8-bit, 40-byte-header file with a 4-entry palette.
struct TCraftedBmp {
    uint32_t HeaderSize = 40;
    int32_t Width = 4;
    int32_t Height = 3;
    uint16_t BitCount = 8;
    uint32_t Compression = 0;
    int32_t PixelsPerMetreX = 0;
    int32_t PixelsPerMetreY = 0;
    std::optional<uint32_t> ColoursUsed; // default: the number of palette entries
    std::vector<ColourTriple> Palette{{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    std::vector<uint32_t> Masks;        // written after the header when not empty
    std::optional<uint32_t> DataOffset; // default: where the pixels start
    std::vector<uint8_t> Pixels{0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};

    size_t HeaderEnd() const { return 14 + HeaderSize; }
    size_t PaletteStart() const { return HeaderEnd() + 4 * Masks.size(); }
    size_t EntryBytes() const { return HeaderSize == 12 ? 3 : 4; }
    size_t PixelStart() const { return PaletteStart() + EntryBytes() * Palette.size(); }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b(HeaderEnd(), 0);
        b[0] = 'B';
        b[1] = 'M';
        Put32(b, 10, DataOffset.value_or(static_cast<uint32_t>(PixelStart())));
        Put32(b, 14, HeaderSize);
        if (HeaderSize == 12) {
            Put16(b, 18, static_cast<uint32_t>(Width));
            Put16(b, 20, static_cast<uint32_t>(Height));
            Put16(b, 22, 1);
            Put16(b, 24, BitCount);
        } else {
            // Fields that a short header cannot hold are simply left out.
            std::vector<uint8_t> info(40, 0);
            Put32(info, 0, HeaderSize);
            Put32(info, 4, static_cast<uint32_t>(Width));
            Put32(info, 8, static_cast<uint32_t>(Height));
            Put16(info, 12, 1);
            Put16(info, 14, BitCount);
            Put32(info, 16, Compression);
            Put32(info, 24, static_cast<uint32_t>(PixelsPerMetreX));
            Put32(info, 28, static_cast<uint32_t>(PixelsPerMetreY));
            Put32(info, 32, ColoursUsed.value_or(static_cast<uint32_t>(Palette.size())));
            std::memcpy(b.data() + 14, info.data(), std::min<size_t>(HeaderSize, 40));
        }
        for (uint32_t m : Masks)
            Put32(b, b.size(), m);
        for (const ColourTriple& c : Palette) {
            b.insert(b.end(), {c.Blue, c.Green, c.Red});
            if (EntryBytes() == 4) b.push_back(0);
        }
        b.insert(b.end(), Pixels.begin(), Pixels.end());
        Put32(b, 2, static_cast<uint32_t>(b.size()));
        return b;
    }
};

// A decoded reference picture, 8-bit RGBA.
struct TRgbaImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Rgba;
    ColourTriple At(int32_t x, int32_t y) const {
        const uint8_t* p =
            &Rgba[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) *
                  4];
        return {p[2], p[1], p[0]};
    }
    uint8_t AlphaAt(int32_t x, int32_t y) const {
        return Rgba[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) *
                        4 +
                    3];
    }
};

// Reads a PNG with libpng's simplified API (independent of our own PNG reader).
inline std::optional<TRgbaImage> LoadReferencePng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    TRgbaImage out;
    out.Width = static_cast<int32_t>(image.width);
    out.Height = static_cast<int32_t>(image.height);
    out.Rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.Rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

// Colour of a decoded pixel: two-level pixels through `twoLevelColours` (bit 0, bit 1).
inline ColourTriple DecodedColour(const TPixelImage& image, int32_t x, int32_t y,
                                  const ColourTriple (&twoLevelColours)[2]) {
    if (image.Kind() == TPixelKind::pk1g) return twoLevelColours[image.Bit(x, y) ? 1 : 0];
    return image.Pixel(x, y);
}

// Keeps the top `bits` bits of an 8-bit component.
inline uint8_t TopBits(uint8_t v, int bits) {
    return static_cast<uint8_t>(v & (0xFF00u >> bits));
}

} // namespace imaging::testing
