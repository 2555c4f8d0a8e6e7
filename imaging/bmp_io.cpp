// BMP reading and writing (placeholder until the codec lands).
#include "imaging/workspace_io.h"
namespace imaging {
void TWorkspaceIO::LoadBmpData(std::span<const uint8_t>, const std::filesystem::path& p) { BeginLoad(); EndLoad(p, FormatBmp); }
void TWorkspaceIO::SaveBmpTo(TByteSink&) { IoAborted = false; }
} // namespace imaging
