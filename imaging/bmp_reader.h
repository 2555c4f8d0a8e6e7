#pragma once
// The BMP reader's first step, behind TWorkspaceIO::LoadBmpData and LoadBmpFile: the checked
// header (file header, info or core header, bit-field masks, palette). The rows are decoded in
// bmp_reader.cpp; a caller wanting the picture uses TWorkspaceIO.

#include "imaging/colour.h"
#include "imaging/workspace_io.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace imaging {

// Everything in front of a BMP file's pixel data, checked.
struct TBmpHeader {
    TBmpHeaderKind Kind = bmpInfo40;
    int32_t Width = 0;
    int32_t Height = 0; // absolute value
    bool TopDown = false;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    int32_t ResolutionX = DefaultResolution; // dots per inch
    int32_t ResolutionY = DefaultResolution;
    std::vector<ColourTriple> Palette; // as many entries as the file holds before its pixels
    std::array<uint32_t, 3> Masks{};   // red, green, blue (16 and 32 bits)
    size_t DataStart = 0;              // offset of the pixel data, within the file
};

// Reads and checks the headers, masks and palette of `data`, a whole BMP file. A failure kind
// other than None: the file cannot be decoded (nothing of `header` is then meaningful). The
// width and height are not checked against any size limit here.
TIoError ReadBmpHeader(std::span<const uint8_t> data, TBmpHeader& header);

} // namespace imaging
