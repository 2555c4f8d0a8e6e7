#pragma once
// The layout facts of the BMP format that its reader and its writer share: the signature, the
// header sizes and the compression codes (all little-endian on disk).

#include <cstddef>
#include <cstdint>

namespace imaging {

inline constexpr uint16_t BmpSignature = 0x4D42; // "BM"
inline constexpr size_t BmpFileHeaderBytes = 14;
// The OS/2 1.x core header: 16-bit width and height, no compression, 3-byte palette entries.
inline constexpr uint32_t BmpCoreHeaderBytes = 12;
// Shortest info header that still holds the bit count (OS/2 2.x may cut its header there).
inline constexpr uint32_t BmpMinInfoHeaderBytes = 16;
inline constexpr uint32_t BmpInfoHeaderBytes = 40;
inline constexpr uint32_t BmpOs2InfoHeaderBytes = 64;
// Headers of 52 bytes and more carry the bit-field masks themselves (bytes 40 to 51).
inline constexpr uint32_t BmpMasksInHeaderBytes = 52;

enum : uint32_t {
    BmpCompressNone = 0,
    BmpCompressRle8 = 1,
    BmpCompressRle4 = 2,
    BmpCompressBitFields = 3,
};

} // namespace imaging
