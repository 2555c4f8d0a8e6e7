#include "imaging/clipboard.h"

#include "imaging/size_limits.h"

#include <cstring>
#include <mutex>

namespace imaging {

namespace {

constexpr size_t DibHeaderSize = 40;

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t{in[at]} | (uint32_t{in[at + 1]} << 8) | (uint32_t{in[at + 2]} << 16) |
           (uint32_t{in[at + 3]} << 24);
}

uint16_t Get16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
}

std::mutex& ClipboardMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::vector<uint8_t>>& ClipboardContent() {
    static std::optional<std::vector<uint8_t>> content;
    return content;
}

} // namespace

std::vector<uint8_t> EncodePackedDib(const TPixelImage& image) {
    const bool twoLevel = image.Kind() == pk1g;
    const int bits = twoLevel ? 1 : 24;
    const size_t rowBytes = static_cast<size_t>(*PaddedRowBytes(image.Width(), bits));
    const size_t paletteBytes = twoLevel ? 8 : 0;
    std::vector<uint8_t> dib(DibHeaderSize + paletteBytes +
                             rowBytes * static_cast<size_t>(image.Height()));
    Put32(dib, 0, DibHeaderSize);
    Put32(dib, 4, static_cast<uint32_t>(image.Width()));
    Put32(dib, 8, static_cast<uint32_t>(image.Height()));
    Put16(dib, 12, 1);
    Put16(dib, 14, static_cast<uint16_t>(bits));
    // compression, image size, resolutions, colours used and important stay 0
    if (twoLevel) {
        // colour table: black, white (blue, green, red, unused)
        std::memset(dib.data() + DibHeaderSize + 4, 0xFF, 3);
    }
    uint8_t* pixels = dib.data() + DibHeaderSize + paletteBytes;
    const size_t copyBytes = twoLevel ? (static_cast<size_t>(image.Width()) + 7) / 8
                                      : static_cast<size_t>(image.Width()) * 3;
    for (int32_t y = 0; y < image.Height(); ++y) {
        // The engine's rows are already laid out as DIB rows; only their order flips.
        std::memcpy(pixels + rowBytes * static_cast<size_t>(image.Height() - 1 - y), image.Row(y),
                    copyBytes);
    }
    return dib;
}

std::optional<TPixelImage> DecodePackedDib(const std::vector<uint8_t>& dib) {
    if (dib.size() < DibHeaderSize) return std::nullopt;
    uint32_t headerSize = Get32(dib, 0);
    if (headerSize < DibHeaderSize || headerSize > dib.size()) return std::nullopt;
    int32_t width = static_cast<int32_t>(Get32(dib, 4));
    int32_t height = static_cast<int32_t>(Get32(dib, 8));
    uint16_t bits = Get16(dib, 14);
    uint32_t compression = Get32(dib, 16);
    uint32_t coloursUsed = Get32(dib, 32);
    if (compression != 0 || width < 0 || height == INT32_MIN) return std::nullopt;
    bool bottomUp = height > 0;
    int32_t absHeight = bottomUp ? height : -height;
    if (!ImageSizeAllowed(width, absHeight)) return std::nullopt;
    if (bits != 1 && bits != 24 && bits != 32) return std::nullopt;
    size_t paletteEntries = bits == 1 ? (coloursUsed == 0 || coloursUsed > 2 ? 2 : coloursUsed) : 0;
    size_t offset = headerSize + paletteEntries * 4;
    size_t rowBytes = static_cast<size_t>(*PaddedRowBytes(width, bits));
    auto needed = CheckedAdd(static_cast<int64_t>(offset),
                             *CheckedMul(static_cast<int64_t>(rowBytes), absHeight));
    if (!needed || static_cast<uint64_t>(*needed) > dib.size()) return std::nullopt;

    TPixelImage image(width, absHeight, bits == 1 ? pk1g : pk24RGB);
    for (int32_t y = 0; y < absHeight; ++y) {
        int32_t stored = bottomUp ? absHeight - 1 - y : y;
        const uint8_t* src = dib.data() + offset + rowBytes * static_cast<size_t>(stored);
        uint8_t* dst = image.Row(y);
        if (bits == 1) {
            std::memcpy(dst, src, (static_cast<size_t>(width) + 7) / 8);
        } else if (bits == 24) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        } else {
            for (int32_t x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
        }
    }
    return image;
}

namespace Clipboard {

void SetDib(std::vector<uint8_t> dib) {
    std::lock_guard lock(ClipboardMutex());
    ClipboardContent() = std::move(dib);
}

std::optional<std::vector<uint8_t>> GetDib() {
    std::lock_guard lock(ClipboardMutex());
    return ClipboardContent();
}

void Empty() {
    std::lock_guard lock(ClipboardMutex());
    ClipboardContent().reset();
}

} // namespace Clipboard

} // namespace imaging
