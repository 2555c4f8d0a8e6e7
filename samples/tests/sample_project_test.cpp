// The sample project: what the converter relies on in every picture (sizes, at most 256
// colours, the transparent colour where it is looked for) and that the files read back as drawn.

#include "samples/sample_art.h"
#include "samples/sample_project.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <unistd.h>

namespace samples {
namespace {

using imaging::ColourTriple;
using imaging::TPixelImage;

std::map<std::string, int> CountPerCategory(const std::vector<TPlannedPicture>& plan) {
    std::map<std::string, int> counts;
    for (const auto& p : plan)
        ++counts[p.Category];
    return counts;
}

TEST(SampleProject, PlansEveryCategoryAndRealisticProportions) {
    const auto small = PlanProject(0);
    // Every category must appear at least once in the small project.
    EXPECT_EQ(CountPerCategory(small).size(), CategoryNames().size());

    // 37 does not divide evenly by the shares, so this total exercises the largest-remainder step.
    for (int32_t total : {200, 1000, 37}) {
        SCOPED_TRACE(total);
        const auto plan = PlanProject(total);
        EXPECT_EQ(plan.size(), size_t(total));
        std::set<std::string> paths;
        int png = 0;
        for (const auto& p : plan) {
            paths.insert(p.Category + "/" + p.FileName);
            png += p.Png;
        }
        // Category plus file name must be unique, since both end up in one file path.
        EXPECT_EQ(paths.size(), plan.size()) << "two pictures share a file name";
        // With about 45 in 100 seeds giving PNG, the share must lie well inside a quarter to three
        // quarters.
        EXPECT_GT(png, total / 4);
        EXPECT_LT(png, total * 3 / 4);
    }
    // At 200 pictures each count must equal its share exactly.
    const auto counts = CountPerCategory(PlanProject(200));
    EXPECT_EQ(counts.at("CharSet"), 40);
    EXPECT_EQ(counts.at("ChipSet"), 20);
    EXPECT_EQ(counts.at("Monster"), 30);
}

TEST(SampleProject, PicturesFitTheConverter) {
    const std::map<std::string, std::pair<int, int>> fixedSizes = {
        {"CharSet", {288, 256}}, {"ChipSet", {480, 256}},  {"Backdrop", {320, 160}},
        {"Title", {320, 240}},   {"GameOver", {320, 240}}, {"FaceSet", {192, 192}},
        {"System", {160, 80}}};
    // In these categories pixel (0, 0) holds the transparent colour.
    const std::set<std::string> keyAtOrigin = {"Battle", "BattleCharSet", "BattleWeapon", "CharSet",
                                               "Monster"};
    for (const std::string& category : CategoryNames())
        for (uint32_t variant = 0; variant < 7; ++variant) {
            SCOPED_TRACE(category + " variant " + std::to_string(variant));
            // Each variant gets its own seed, 99 + variant.
            const TPixelImage picture = PaintPicture(category, variant, 99 + variant);
            EXPECT_LE(CountColours(picture), 256);
            EXPECT_TRUE(imaging::SamePixels(picture, PaintPicture(category, variant, 99 + variant)))
                << "not deterministic";
            auto fixed = fixedSizes.find(category);
            if (fixed != fixedSizes.end()) {
                EXPECT_EQ(picture.Width(), fixed->second.first);
                EXPECT_EQ(picture.Height(), fixed->second.second);
            }
            if (keyAtOrigin.count(category)) {
                // The top-left colour is the background around the sprites, not a sprite colour.
                int keyPixels = 0;
                for (int32_t y = 0; y < picture.Height(); ++y)
                    for (int32_t x = 0; x < picture.Width(); ++x)
                        keyPixels += picture.Pixel(x, y) == picture.Pixel(0, 0);
                // More than a fifth of the picture in the origin colour shows it is the background
                // around the sprites.
                EXPECT_GT(keyPixels, picture.Width() * picture.Height() / 5);
            }
            if (category == "ChipSet") {
                // The key tile is all one colour, and that colour is also the upper layer's
                // background elsewhere.
                const ColourTriple key = picture.Pixel(296, 133);
                // The 16 x 16 tile from (288, 128) to (303, 143) must be one colour, the one the
                // converter reads at (296, 133).
                for (int32_t y = 128; y < 144; ++y)
                    for (int32_t x = 288; x < 304; ++x)
                        ASSERT_EQ(picture.Pixel(x, y), key);
                EXPECT_EQ(picture.Pixel(479, 255), key);
                // The key colour must not also be the lower layer's colour at the origin.
                EXPECT_FALSE(picture.Pixel(0, 0) == key);
            }
        }
}

TEST(SampleProject, WrittenFilesReadBackAsDrawn) {
    // The process id keeps test runs that overlap apart; leftovers of an earlier run are removed
    // first.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("sample-project-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const auto plan = PlanProject(0);
    WriteProject(plan, folder);
    imaging::TWorkspace workspace;
    imaging::TWorkspaceIO io(&workspace);
    for (const TPlannedPicture& p : plan) {
        SCOPED_TRACE(p.Category + "/" + p.FileName);
        io.LoadImageFile(PicturePath(folder, p));
        ASSERT_FALSE(io.IoAborted);
        // The format is found from the file's content, so ".PNG" names must still read back as
        // PNG.
        EXPECT_EQ(io.Params.FormatCode, p.Png ? imaging::FormatPng : imaging::FormatBmp);
        EXPECT_EQ(io.Params.SampleCount, 1) << "not an 8-bit palette file";
        // The PNG reader gives every picture an alpha plane; these have no transparency.
        EXPECT_TRUE(workspace.Image().AlphaAllOpaque());
        // With the alpha plane gone, the comparison covers the colours only.
        workspace.Image().RemoveAlpha();
        EXPECT_TRUE(
            imaging::SamePixels(workspace.Image(), PaintPicture(p.Category, p.Variant, p.Seed)));
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace samples
