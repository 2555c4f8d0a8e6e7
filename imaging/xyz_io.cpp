// XYZ reading (placeholder until the codec lands).
#include "imaging/workspace_io.h"
namespace imaging {
void TWorkspaceIO::LoadXyzData(std::span<const uint8_t>, const std::filesystem::path& p) { BeginLoad(); EndLoad(p, FormatXyz); }
} // namespace imaging
