// PNG reading and writing (placeholder until the codec lands).
#include "imaging/workspace_io.h"
namespace imaging {
void TWorkspaceIO::LoadPngData(std::span<const uint8_t>, const std::filesystem::path& p) { BeginLoad(); EndLoad(p, FormatPng); }
void TWorkspaceIO::SavePngTo(TByteSink&) { IoAborted = false; }
} // namespace imaging
