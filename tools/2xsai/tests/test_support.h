#pragma once
// Helpers shared by the filter and tool tests: scratch folders, test pictures, and running
// ffmpeg as an independent implementation of the filter.

#include "imaging/pixel_image.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace twoxsai::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A 24-bit picture whose pixels are drawn from `palette` by a fixed pseudo-random sequence:
// few colours give many equal neighbours, which is what the filter's decisions look at.
imaging::TPixelImage RandomPicture(int32_t width, int32_t height,
                                   const std::vector<imaging::ColourTriple>& palette,
                                   uint32_t seed);

// Runs a command through the shell; the exit status, or -1 when it did not end normally.
int RunCommand(const std::string& command);

// The argument quoted for the shell.
std::string ShellQuoted(const std::string& text);

// True when an ffmpeg that has the super2xsai filter can be run.
bool FfmpegAvailable();

// Doubles `picture` with ffmpeg's super2xsai filter (the picture goes in as PPM, the result
// comes back as raw 24-bit rows). Empty on failure.
imaging::TPixelImage FfmpegSuper2xSaI(const imaging::TPixelImage& picture,
                                      const std::filesystem::path& folder);

// Reads a raw 24-bit picture file in blue, green, red order as ffmpeg writes it with
// -pix_fmt bgr24.
imaging::TPixelImage ReadRawBgr(const std::filesystem::path& path, int32_t width, int32_t height);

// Where two pictures of the same size differ: the number of pixels, and whether every
// difference lies in the outermost `margin` rows and columns.
struct TDifference {
    int64_t Pixels = 0;
    int64_t InsideMargin = 0; // differing pixels farther than `margin` from every edge
    int32_t FirstX = -1, FirstY = -1;
};
TDifference Compare(const imaging::TPixelImage& a, const imaging::TPixelImage& b, int32_t margin);

} // namespace twoxsai::test
