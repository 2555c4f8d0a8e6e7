// bench-floor: the least work any converter must do to write the doubled pictures of a project
// as paletted PNG files: deflate (zlib compress2 at level 5, the PNG writer's default) of the
// doubled rows of palette indices, each row led by its filter byte, one stream per picture.
//
//   bench-floor FOLDER...
//
// Reads every .bmp and .png file under the folders (outside the timing), builds each picture's
// doubled index rows, then times the compression of all of them. Prints one summary line.

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

bool IsPicture(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".bmp" || ext == ".png";
}

// The rows of a paletted PNG of the picture at twice its size: filter byte 0, then one index
// per pixel, each source pixel twice across and each source row twice down.
std::vector<uint8_t> DoubledIndexRows(const imaging::TPixelImage& picture) {
    std::unordered_map<imaging::TColor, uint8_t> palette;
    const size_t rowBytes = 1 + 2 * static_cast<size_t>(picture.Width());
    std::vector<uint8_t> rows(rowBytes * 2 * static_cast<size_t>(picture.Height()));
    for (int32_t y = 0; y < picture.Height(); ++y) {
        uint8_t* row = rows.data() + 2 * static_cast<size_t>(y) * rowBytes;
        row[0] = 0;
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const imaging::TColor colour = picture.GetColour(x, y);
            auto [entry, added] =
                palette.try_emplace(colour, static_cast<uint8_t>(palette.size() & 0xFF));
            row[1 + 2 * x] = row[2 + 2 * x] = entry->second;
        }
        std::copy(row, row + rowBytes, row + rowBytes);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: bench-floor FOLDER...\n");
        return 2;
    }
    try {
        std::vector<std::filesystem::path> files;
        for (int i = 1; i < argc; ++i)
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i]))
                if (entry.is_regular_file() && IsPicture(entry.path()))
                    files.push_back(entry.path());
        std::sort(files.begin(), files.end());

        std::vector<std::vector<uint8_t>> pictures;
        imaging::TWorkspace workspace;
        imaging::TWorkspaceIO io(&workspace);
        for (const auto& file : files) {
            io.LoadImageFile(file);
            if (io.IoAborted) {
                std::fprintf(stderr, "bench-floor: cannot read \"%s\"\n", file.string().c_str());
                return 1;
            }
            pictures.push_back(DoubledIndexRows(workspace.Image()));
        }

        uint64_t rawBytes = 0, packedBytes = 0;
        std::vector<uint8_t> packed;
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        for (const auto& rows : pictures) {
            uLongf size = compressBound(static_cast<uLong>(rows.size()));
            packed.resize(size);
            if (compress2(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 5) !=
                Z_OK) {
                std::fprintf(stderr, "bench-floor: compress2 failed\n");
                return 1;
            }
            rawBytes += rows.size();
            packedBytes += size;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        std::printf("floor: %zu pictures, %.3f s wall, %.3f s cpu, %.1f pictures/s, %.1f MB of "
                    "index rows -> %.1f MB deflated\n",
                    pictures.size(), seconds, cpuSeconds,
                    seconds > 0 ? pictures.size() / seconds : 0.0, rawBytes / 1e6,
                    packedBytes / 1e6);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-floor: %s\n", e.what());
        return 1;
    }
}
