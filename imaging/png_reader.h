#pragma once
// The PNG reader behind TWorkspaceIO::LoadPngData and LoadPngFile: every colour type and depth
// becomes 24-bit rows with an opacity mask; the file's resolution, background colour and
// interlacing are recorded in the parameter record. A caller wanting the picture in a
// workspace uses TWorkspaceIO.

#include "imaging/pixel_image.h"
#include "imaging/size_limits.h"
#include "imaging/workspace_io.h"

#include <cstdint>
#include <span>

namespace imaging {

// Decodes `data`, a whole PNG file, into `image`, recording what the file holds in `params`.
// `aborted` is raised on any failure and stops decoding, and `failure` says why; a picture
// beyond `limit` is refused from its IHDR before libpng reads further. The image is only
// replaced once the header and the requested transformations have been accepted; it then
// carries an alpha plane (the opacity mask), marked fully opaque unless libpng delivers an
// alpha channel.
void DecodePng(std::span<const uint8_t> data, TPixelImage& image, TFileParams& params,
               TSizeLimit limit, bool& aborted, TIoError& failure);

} // namespace imaging
