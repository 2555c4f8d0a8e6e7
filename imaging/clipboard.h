#pragma once
// The process-private clipboard that workspace copies and pastes go through.
//
// It holds the bytes of a packed device-independent bitmap (the CF_DIB layout): a 40-byte
// header, then the rows bottom row first, each padded to 4 bytes; 24 bits for colour images,
// 1 bit with the colour table black, white for two-level images. Nothing reaches the system
// clipboard, so a conversion never replaces what the user copied and no other program can
// change what a paste draws. One clipboard per process, guarded by a mutex.

#include "imaging/pixel_image.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace imaging {

// Packs an image (24-bit or two-level) into DIB bytes.
std::vector<uint8_t> EncodePackedDib(const TPixelImage& image);
// Unpacks DIB bytes: 1-bit gives a two-level image, 24- and 32-bit a 24-bit image (positive
// height: rows bottom to top). Nothing for anything else or for bytes that do not hold a
// whole bitmap.
std::optional<TPixelImage> DecodePackedDib(const std::vector<uint8_t>& dib);

namespace Clipboard {
// Replaces the clipboard's content.
void SetDib(std::vector<uint8_t> dib);
// The current content; nothing when the clipboard is empty.
std::optional<std::vector<uint8_t>> GetDib();
void Empty();
} // namespace Clipboard

} // namespace imaging
