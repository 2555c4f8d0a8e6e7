/*
 * Plans and writes the sample project. PlanProject takes per-category counts either from the fixed
 * small table or by splitting a total over the shares table. It then walks the categories in
 * CategoryNames() order, names each picture from BaseNames, derives its seed by hashing category,
 * index and project seed, and picks BMP or PNG from bits of that seed. WriteProject paints every
 * planned picture with the same variant and seed, refuses any with more than 256 colours, and
 * saves it through one reused workspace as an 8-bit palette file. PicturePath is the one place
 * that builds the file's path, for writing and for reading back.
 */
#include "samples/sample_project.h"

#include "samples/sample_art.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace samples {

namespace {

// Picture names per category; later pictures of a large project get a number after the name.
const std::map<std::string, std::vector<std::string>>& BaseNames() {
    // One Panorama name is written as escaped UTF-8 bytes, so the plan holds a file name outside
    // ASCII.
    static const std::map<std::string, std::vector<std::string>> names = {
        {"Backdrop", {"Grassland", "Mountains", "Beach", "Cave", "Forest", "Castle Hall"}},
        {"Battle", {"Fire", "Ice", "Thunder", "Slash", "Heal", "Wind"}},
        {"Battle2", {"Explosion", "Meteor", "Tornado"}},
        {"BattleCharSet", {"Knight", "Mage", "Thief", "Cleric"}},
        {"BattleWeapon", {"Swords", "Axes", "Spears"}},
        {"CharSet", {"Hero", "Townsfolk", "Soldiers", "Merchants", "Animals", "Royals"}},
        {"ChipSet", {"Village", "Dungeon", "Town Square", "Forest", "Castle", "Harbour"}},
        {"FaceSet", {"Heroes", "Villagers", "Nobles"}},
        {"Frame", {"Ornate", "Simple"}},
        {"GameOver", {"GameOver", "Defeat"}},
        {"Monster", {"Slime", "Bat", "Goblin", "Dragon", "Golem", "Wisp", "Imp", "Kraken"}},
        {"Panorama", {"Sky", "Ciel \xC3\xA9toil\xC3\xA9", "Dusk", "Clouds"}},
        {"Picture", {"Map", "Letter", "Sign", "Scroll", "Notice"}},
        {"System", {"System", "Blue Window", "Wood Window"}},
        {"System2", {"Cursor", "Gauges"}},
        {"Title", {"Title", "Title Night"}},
    };
    return names;
}

// Pictures per category in the small project.
const std::map<std::string, int32_t>& SmallProject() {
    // Every category has at least one picture here, 29 in all, so the small project touches every
    // folder.
    static const std::map<std::string, int32_t> counts = {
        {"Backdrop", 2},     {"Battle", 2},   {"Battle2", 1}, {"BattleCharSet", 1},
        {"BattleWeapon", 1}, {"CharSet", 3},  {"ChipSet", 2}, {"FaceSet", 2},
        {"Frame", 1},        {"GameOver", 1}, {"Monster", 4}, {"Panorama", 3},
        {"Picture", 3},      {"System", 1},   {"System2", 1}, {"Title", 1}};
    return counts;
}

// Shares per 200 pictures of a finished game.
const std::map<std::string, int32_t>& Proportions() {
    // The shares add up to exactly 200, so a 200-picture project gets these counts with no
    // remainder.
    static const std::map<std::string, int32_t> shares = {
        {"Backdrop", 15},    {"Battle", 25},  {"Battle2", 5},  {"BattleCharSet", 5},
        {"BattleWeapon", 3}, {"CharSet", 40}, {"ChipSet", 20}, {"FaceSet", 15},
        {"Frame", 1},        {"GameOver", 2}, {"Monster", 30}, {"Panorama", 10},
        {"Picture", 20},     {"System", 5},   {"System2", 1},  {"Title", 3}};
    return shares;
}

// Splits `total` over the categories by their shares, largest remainders first, so the counts
// add up exactly.
std::map<std::string, int32_t> Apportion(int32_t total) {
    int64_t sum = 0;
    for (const auto& [name, share] : Proportions())
        sum += share;
    std::map<std::string, int32_t> counts;
    std::vector<std::pair<int64_t, std::string>> remainders;
    int32_t given = 0;
    for (const auto& [name, share] : Proportions()) {
        // The product is taken in 64 bits so that large totals times a share cannot overflow.
        const int64_t exact = int64_t{total} * share;
        counts[name] = static_cast<int32_t>(exact / sum);
        given += counts[name];
        remainders.emplace_back(exact % sum, name);
    }
    // Stable sort keeps map (alphabetical) order among equal remainders. For 37 pictures the
    // floors add up to 27; the ten left over go to Battle2, BattleCharSet and System (remainder
    // 185 each), Panorama (170), Backdrop and FaceSet (155), ChipSet and Picture (140), Battle
    // (125) and BattleWeapon (111).
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The remainders add up to (total - given) * sum and each is below sum, so fewer extras are
    // needed than there are categories and each category gets at most one.
    for (size_t i = 0; given < total; ++i, ++given)
        ++counts[remainders[i % remainders.size()].second];
    return counts;
}

uint64_t Hash(const std::string& text, uint64_t seed) {
    // FNV-1a over the text, with the offset basis mixed with the project seed: one category, index
    // and seed always give the same picture seed.
    uint64_t h = 1469598103934665603ull ^ seed;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

} // namespace

std::vector<TPlannedPicture> PlanProject(int32_t pictures, uint64_t seed) {
    if (pictures < 0) throw std::invalid_argument("The number of pictures cannot be negative");
    // A count of 0 means the small project, not an empty one.
    const std::map<std::string, int32_t> counts =
        pictures == 0 ? SmallProject() : Apportion(pictures);
    std::vector<TPlannedPicture> plan;
    int32_t pngCount = 0;
    for (const std::string& category : CategoryNames()) {
        auto found = counts.find(category);
        const int32_t count = found == counts.end() ? 0 : found->second;
        const std::vector<std::string>& names = BaseNames().at(category);
        for (int32_t i = 0; i < count; ++i) {
            TPlannedPicture p;
            p.Category = category;
            // The index itself is the variant; PaintPicture wraps it over the category's styles.
            p.Variant = static_cast<uint32_t>(i);
            p.Seed = Hash(category + "#" + std::to_string(i), seed);
            std::string name = names[i % names.size()];
            // Beyond the list the names repeat with the round number: Frame has two names, so
            // indexes 2 and 3 become "Ornate 2" and "Simple 2".
            if (i >= static_cast<int32_t>(names.size()))
                name += " " + std::to_string(i / names.size() + 1);
            // Old projects mix both formats; a little over half the pictures are BMP files.
            p.Png = (p.Seed >> 11) % 100 < 45;
            std::string extension = p.Png ? ".png" : ".bmp";
            // Now and then a name as Windows tools wrote it, in capitals.
            if (p.Png && pngCount++ % 12 == 3) extension = ".PNG";
            p.FileName = name + extension;
            plan.push_back(std::move(p));
        }
    }
    return plan;
}

std::filesystem::path PicturePath(const std::filesystem::path& folder,
                                  const TPlannedPicture& picture) {
    // Built as a u8string so the path reads the bytes as UTF-8 on every platform, not in the
    // native narrow encoding.
    const std::u8string name(picture.FileName.begin(), picture.FileName.end());
    return folder / picture.Category / std::filesystem::path(name);
}

void WriteProject(const std::vector<TPlannedPicture>& plan, const std::filesystem::path& folder) {
    imaging::TWorkspace workspace;
    imaging::TWorkspaceIO io(&workspace);
    for (const TPlannedPicture& picture : plan) {
        const std::filesystem::path path = PicturePath(folder, picture);
        std::filesystem::create_directories(path.parent_path());
        imaging::TPixelImage image = PaintPicture(picture.Category, picture.Variant, picture.Seed);
        // Checked before saving, since an 8-bit palette file cannot hold more colours; the error
        // names the picture.
        if (CountColours(image) > 256)
            throw std::logic_error("Picture \"" + picture.FileName +
                                   "\" has more than 256 colours");
        workspace.Image() = std::move(image);
        workspace.Refresh();
        // One sample of 8 bits selects an 8-bit palette file for both formats.
        io.Params.SampleBits = 8;
        io.Params.SampleCount = 1;
        io.Params.BmpHeaderKind = imaging::bmpInfo40;
        io.Params.BmpPacking = imaging::bmpUncompressed;
        if (picture.Png)
            io.SavePngFile(path);
        else
            io.SaveBmpFile(path);
        // A failed save sets IoAborted instead of throwing, so it is turned into an exception
        // naming the path.
        if (io.IoAborted) throw std::runtime_error("Could not write \"" + path.string() + "\"");
    }
}

} // namespace samples
