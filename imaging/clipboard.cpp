/*
 * Converts images to and from packed DIB bytes and keeps such bytes in a mutex-guarded clipboard.
 * Packing writes a zero-filled 40-byte header with width, height, planes and bit count set, then a
 * black and white colour table at 1 bit, then the rows bottom first, each padded. Unpacking first
 * checks the header through ViewPackedDib, then copies rows top first, dropping the fourth byte of
 * 32-bit pixels. The clipboard stores its bytes behind a shared pointer to const, so reading takes
 * only a pointer under the lock. The `Clipboard` functions forward to the single ProcessClipboard
 * instance.
 */
#include "imaging/clipboard.h"

#include "imaging/size_limits.h"

#include <cstring>
#include <mutex>

namespace imaging {

namespace {

// This is the header size that is written, and also the smallest one accepted when reading.
constexpr size_t DibHeaderSize = 40;

// The callers guarantee that `at` plus the field's width lies inside the vector.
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

} // namespace

namespace {

// The DIB of width x height pixels of `bits` per pixel whose rows, top to bottom, are
// copyBytes bytes from rowAt(y).
template <class TRowAt>
std::vector<uint8_t> PackDib(int32_t width, int32_t height, int bits, size_t copyBytes,
                             TRowAt rowAt) {
    const bool twoLevel = bits == 1;
    // For example, width 10 at 24 bits copies 30 bytes and pads to 32. At 1 bit it copies 2 bytes
    // and pads to 4.
    const size_t rowBytes = static_cast<size_t>(*PaddedRowBytes(width, bits));
    const size_t paletteBytes = twoLevel ? 8 : 0;
    // The vector starts zeroed, which supplies every header field left unset and the first table
    // entry, black.
    std::vector<uint8_t> dib(DibHeaderSize + paletteBytes);
    // The rows are appended, not written over zeros: each byte is written once.
    dib.reserve(dib.size() + rowBytes * static_cast<size_t>(height));
    Put32(dib, 0, DibHeaderSize);
    Put32(dib, 4, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom-up.
    Put32(dib, 8, static_cast<uint32_t>(height));
    Put16(dib, 12, 1);
    Put16(dib, 14, static_cast<uint16_t>(bits));
    // compression, image size, resolutions, colours used and important stay 0
    if (twoLevel) {
        // colour table: black, white (blue, green, red, unused)
        std::memset(dib.data() + DibHeaderSize + 4, 0xFF, 3);
    }
    for (int32_t y = height - 1; y >= 0; --y) {
        // The engine's rows are already laid out as DIB rows; only their order flips.
        const uint8_t* row = rowAt(y);
        dib.insert(dib.end(), row, row + copyBytes);
        // Pads the row out with `rowBytes - copyBytes` zero bytes.
        dib.insert(dib.end(), rowBytes - copyBytes, uint8_t{0});
    }
    return dib;
}

} // namespace

std::vector<uint8_t> EncodePackedDib(const TPixelImage& image) {
    // Any kind other than two-level is packed as 24-bit, taking width * 3 bytes of each row.
    const bool twoLevel = image.Kind() == TPixelKind::pk1g;
    const size_t copyBytes = twoLevel ? (static_cast<size_t>(image.Width()) + 7) / 8
                                      : static_cast<size_t>(image.Width()) * 3;
    return PackDib(image.Width(), image.Height(), twoLevel ? 1 : 24, copyBytes,
                   [&](int32_t y) { return image.Row(y); });
}

std::vector<uint8_t> EncodePackedDib(const TPixelImage& image, int32_t x, int32_t y, int32_t width,
                                     int32_t height) {
    return PackDib(width, height, 24, static_cast<size_t>(width) * 3, [&](int32_t row) {
        // The rectangle's rows start 3 * x bytes into the image rows.
        return image.Row(y + row) + 3 * static_cast<size_t>(x);
    });
}

std::optional<TDibView> ViewPackedDib(const std::vector<uint8_t>& dib) {
    if (dib.size() < DibHeaderSize) return std::nullopt;
    uint32_t headerSize = Get32(dib, 0);
    // Larger headers are accepted, and the colour table is taken to follow them.
    if (headerSize < DibHeaderSize || headerSize > dib.size()) return std::nullopt;
    int32_t width = static_cast<int32_t>(Get32(dib, 4));
    int32_t height = static_cast<int32_t>(Get32(dib, 8));
    uint16_t bits = Get16(dib, 14);
    uint32_t compression = Get32(dib, 16);
    uint32_t coloursUsed = Get32(dib, 32);
    // INT32_MIN is refused because its negation would overflow.
    if (compression != 0 || width < 0 || height == INT32_MIN) return std::nullopt;
    bool bottomUp = height > 0;
    int32_t absHeight = bottomUp ? height : -height;
    if (!ImageSizeAllowed(width, absHeight)) return std::nullopt;
    if (bits != 1 && bits != 24 && bits != 32) return std::nullopt;
    // Only a 1-bit DIB has a table. ColoursUsed of 1 means one entry, while 0 or more than 2 means
    // two; for example, 5 gives 2 entries, which is 8 bytes.
    size_t paletteEntries = bits == 1 ? (coloursUsed == 0 || coloursUsed > 2 ? 2 : coloursUsed) : 0;
    size_t offset = headerSize + paletteEntries * 4;
    size_t rowBytes = static_cast<size_t>(*PaddedRowBytes(width, bits));
    // The whole pixel area must fit inside the bytes, with the product and the sum checked for
    // overflow.
    auto needed = CheckedAdd(static_cast<int64_t>(offset),
                             *CheckedMul(static_cast<int64_t>(rowBytes), absHeight));
    if (!needed || static_cast<uint64_t>(*needed) > dib.size()) return std::nullopt;
    return TDibView{width, absHeight, bits, rowBytes, dib.data() + offset, bottomUp};
}

std::optional<TPixelImage> DecodePackedDib(const std::vector<uint8_t>& dib) {
    const auto view = ViewPackedDib(dib);
    if (!view) return std::nullopt;
    const int32_t width = view->Width;
    TPixelImage image = TPixelImage::Uninitialized(
        width, view->Height, view->Bits == 1 ? TPixelKind::pk1g : TPixelKind::pk24RGB);
    for (int32_t y = 0; y < view->Height; ++y) {
        const uint8_t* src = view->Row(y);
        uint8_t* dst = image.Row(y);
        // The bits are copied as stored; the colour table is not consulted.
        if (view->Bits == 1) {
            std::memcpy(dst, src, (static_cast<size_t>(width) + 7) / 8);
        } else if (view->Bits == 24) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        } else {
            for (int32_t x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
        }
    }
    return image;
}

void TClipboard::SetDib(std::vector<uint8_t> dib) {
    // The allocation happens before the lock, so the lock guards only the pointer swap.
    auto content = std::make_shared<const std::vector<uint8_t>>(std::move(dib));
    std::lock_guard lock(mutex_);
    content_ = std::move(content);
}

std::shared_ptr<const std::vector<uint8_t>> TClipboard::Dib() const {
    std::lock_guard lock(mutex_);
    // Holders of the returned pointer keep that content alive even after a later SetDib or Empty.
    return content_;
}

std::optional<std::vector<uint8_t>> TClipboard::GetDib() const {
    auto content = Dib();
    if (!content) return std::nullopt;
    // The copy is made outside the lock, from the shared content.
    return *content;
}

void TClipboard::Empty() {
    std::lock_guard lock(mutex_);
    content_.reset();
}

TClipboard& ProcessClipboard() {
    // A function-local static is initialised once, even when first reached from several threads.
    static TClipboard clipboard;
    return clipboard;
}

namespace Clipboard {

void SetDib(std::vector<uint8_t> dib) { ProcessClipboard().SetDib(std::move(dib)); }

std::optional<std::vector<uint8_t>> GetDib() { return ProcessClipboard().GetDib(); }

void Empty() { ProcessClipboard().Empty(); }

} // namespace Clipboard

} // namespace imaging
