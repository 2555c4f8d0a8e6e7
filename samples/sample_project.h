#pragma once
// The sample project: which pictures go into which category folder, under which names and in
// which file format, and writing them.
//
// The small project (PlanProject(0)) has a few pictures of every category. Larger projects for
// benchmarks keep the proportions of a typical finished game (many character sets, monsters
// and battle animations, a handful of title and system pictures).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace samples {

struct TPlannedPicture {
    std::string Category; // folder name
    std::string FileName; // UTF-8, with its extension (.bmp, .png, sometimes .PNG)
    bool Png = false;     // 8-bit palette PNG; otherwise 8-bit palette BMP
    uint32_t Variant = 0; // size and style within the category
    uint64_t Seed = 0;
};

// The pictures of a project: `pictures` 0 gives the small sample project, any other count a
// project of exactly that many pictures in realistic proportions. `seed` varies the art.
std::vector<TPlannedPicture> PlanProject(int32_t pictures, uint64_t seed = 1);

// Paints every planned picture and writes it into `folder`/Category/FileName, creating the
// folders. Files of the same names are replaced. Throws on any failure, naming the file.
void WriteProject(const std::vector<TPlannedPicture>& plan, const std::filesystem::path& folder);

// The path of a planned picture under `folder` (the UTF-8 name converted for the platform).
std::filesystem::path PicturePath(const std::filesystem::path& folder,
                                  const TPlannedPicture& picture);

} // namespace samples
