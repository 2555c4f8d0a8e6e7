#pragma once
// The private clipboard that workspace copies and pastes go through.
//
// It holds the bytes of a packed device-independent bitmap (the CF_DIB layout): a 40-byte
// header, then the rows bottom row first, each padded to 4 bytes; 24 bits for colour images,
// 1 bit with the colour table black, white for two-level images. Nothing reaches the system
// clipboard, so a conversion never replaces what the user copied and no other program can
// change what a paste draws.
//
// Workspaces use the process's clipboard unless given one of their own (TWorkspace::
// UseClipboard): each converter gives its two workspaces a clipboard of their own, so that
// conversions running side by side never paste each other's pictures. A clipboard is guarded by
// a mutex; its content is shared, never copied, by those who read it.

#include "imaging/pixel_image.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace imaging {

// Packs an image (24-bit or two-level) into DIB bytes.
std::vector<uint8_t> EncodePackedDib(const TPixelImage& image);
// Packs the width x height pixels of a 24-bit image from (x, y), which must lie inside it, as
// EncodePackedDib packs an image of them.
std::vector<uint8_t> EncodePackedDib(const TPixelImage& image, int32_t x, int32_t y, int32_t width,
                                     int32_t height);
// Unpacks DIB bytes: 1-bit gives a two-level image, 24- and 32-bit a 24-bit image (positive
// height: rows bottom to top). Nothing for anything else or for bytes that do not hold a
// whole bitmap.
std::optional<TPixelImage> DecodePackedDib(const std::vector<uint8_t>& dib);

// Where the pixels of DIB bytes lie, once their header has been checked as DecodePackedDib
// checks it (nothing for bytes it would refuse). Valid as long as the bytes are.
struct TDibView {
    int32_t Width = 0;
    int32_t Height = 0; // rows
    int32_t Bits = 0;   // 1, 24 or 32
    size_t RowBytes = 0;
    const uint8_t* Pixels = nullptr; // first stored row
    bool BottomUp = true;

    // The pixel bytes of image row `y` (0 at the top).
    const uint8_t* Row(int32_t y) const {
        const int32_t stored = BottomUp ? Height - 1 - y : y;
        return Pixels + RowBytes * static_cast<size_t>(stored);
    }
};
std::optional<TDibView> ViewPackedDib(const std::vector<uint8_t>& dib);

class TClipboard {
public:
    // Replaces the content.
    void SetDib(std::vector<uint8_t> dib);
    // The current content, shared; null when the clipboard is empty.
    std::shared_ptr<const std::vector<uint8_t>> Dib() const;
    // A copy of the current content; nothing when the clipboard is empty.
    std::optional<std::vector<uint8_t>> GetDib() const;
    void Empty();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<uint8_t>> content_;
};

// The process's clipboard.
TClipboard& ProcessClipboard();

// The process's clipboard, for callers that name no other.
namespace Clipboard {
void SetDib(std::vector<uint8_t> dib);
std::optional<std::vector<uint8_t>> GetDib();
void Empty();
} // namespace Clipboard

} // namespace imaging
