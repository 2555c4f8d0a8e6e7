#include "converter/core/output_plan.h"

#include "converter/core/errors.h"
#include "converter/core/file_listing.h"
#include "converter/core/paths.h"

#include "imaging/size_limits.h"
#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace conversion {

namespace {

// The file list offers names with a dot and a three-letter extension.
constexpr size_t ExtensionLength = 4;
// Every chip set gives sixteen autotiles, whatever its size.
constexpr int32_t AutoTileCount = 16;
// The existing outputs that a refusal names; the rest are counted.
constexpr size_t ListedOutputs = 10;

// RPG Maker XP's folder for each category, in table order.
constexpr std::array<std::string_view, CategoryCount> XpFolders{{
    "Battlebacks",   // Backdrop
    "Animations",    // Battle
    "Animations",    // Battle2
    "BattleCharSet", // no place in RPG Maker XP
    "BattleWeapon",  // no place in RPG Maker XP
    "Characters",    // CharSet
    "Tilesets",      // ChipSet (the autotiles go to Autotiles)
    "FaceSet",       // no place in RPG Maker XP
    "Frame",         // no place in RPG Maker XP
    "Gameovers",     // GameOver
    "Battlers",      // Monster
    "Panoramas",     // Panorama
    "Pictures",      // Picture
    "System",        // no place in RPG Maker XP
    "System2",       // no place in RPG Maker XP
    "Titles",        // Title
}};

std::filesystem::path PieceFileName(std::u8string_view prefix, int32_t number) {
    std::u8string name(prefix);
    std::string digits = std::to_string(number);
    name.append(digits.begin(), digits.end());
    name += u8".png";
    return std::filesystem::path(name);
}

// `parent`/`name`, or the folder of that name under another letter case that exists already.
std::filesystem::path ExistingOrNew(const std::filesystem::path& parent, std::string_view name) {
    return FindSubfolder(parent, name).value_or(parent / PathFromUtf8(name));
}

// The picture's base name: its file name less the extension's four characters.
std::string BaseNameOf(const std::filesystem::path& entry) {
    return DropLastCharacters(Utf8FromPath(entry), ExtensionLength);
}

// How many characters a character set gives; 0 when it cannot be read.
int32_t CharactersOf(const std::filesystem::path& sheet) {
    try {
        imaging::TWorkspace workspace;
        imaging::TWorkspaceIO io(&workspace);
        io.Limit = imaging::ConvertibleSize;
        io.LoadImageFile(sheet);
        if (io.IoAborted) return 0;
        return CharacterCount(workspace.Image().Width(), workspace.Image().Height());
    } catch (const std::exception&) {
        return 0;
    }
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

} // namespace

std::string_view XpGraphicsFolder(int32_t category) {
    return XpFolders[static_cast<size_t>(category)];
}

std::filesystem::path CharacterFileName(int32_t number) {
    return PieceFileName(u8"Character n\u00B0", number);
}

std::filesystem::path AutoTileFileName(int32_t number) {
    return PieceFileName(u8"AutoTile n\u00B0", number);
}

std::optional<std::string> XpProjectRefusal(const std::filesystem::path& folder) {
    if (folder.empty())
        return "No RPG Maker XP project is chosen: choose the folder of the project (the one "
               "that holds Game.rxproj) to write into.";
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    if (!std::filesystem::exists(status))
        return "The RPG Maker XP project folder " + Quoted(folder) + " does not exist.";
    if (!std::filesystem::is_directory(status))
        return "The RPG Maker XP project folder " + Quoted(folder) + " is a file, not a folder.";
    // RPG Maker XP names it so; a copy from another system may have changed its letter case.
    bool found = std::filesystem::is_regular_file(folder / PathFromUtf8(XpProjectFileName), ec);
    for (std::filesystem::directory_iterator it(folder, ec), end; !found && !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        found = it->is_regular_file(typeError) &&
                EqualsNoCase(Utf8FromPath(it->path().filename()), XpProjectFileName);
    }
    if (!found)
        return "The folder " + Quoted(folder) +
               " is not an RPG Maker XP project: it holds no Game.rxproj. Choose the folder of "
               "an RPG Maker XP project, the one that holds Game.rxproj.";
    return std::nullopt;
}

int32_t CharacterCount(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const int64_t across = (2 * int64_t{width} + 143) / 144;
    const int64_t down = (2 * int64_t{height} + 255) / 256;
    return static_cast<int32_t>(across * down);
}

TOutputPlan::TOutputPlan(const TRunSettings& settings)
    : layout_(settings.Layout), target_(settings.TargetFolder) {
    if (layout_ != TOutputLayout::XpProject) return;
    const auto graphics = ExistingOrNew(target_, XpGraphicsFolderName);
    for (int32_t i = 0; i < CategoryCount; ++i)
        folders_[static_cast<size_t>(i)] = ExistingOrNew(graphics, XpGraphicsFolder(i));
    autotiles_ = ExistingOrNew(graphics, XpAutotilesFolderName);
}

std::filesystem::path TOutputPlan::CategoryFolder(int32_t category) const {
    if (XpProject()) return folders_[static_cast<size_t>(category)];
    return target_ / PathFromUtf8(Categories[static_cast<size_t>(category)].Name);
}

std::filesystem::path TOutputPlan::OutputPath(int32_t category, TOutputKind kind,
                                              std::string_view baseName, int32_t number) const {
    const std::string base(baseName);
    if (XpProject()) {
        const std::string numbered = base + "_" + std::to_string(number) + ".png";
        switch (kind) {
        case TOutputKind::Character:
            return CategoryFolder(CharSetIndex) / PathFromUtf8(numbered);
        case TOutputKind::AutoTile:
            return autotiles_ / PathFromUtf8(numbered);
        case TOutputKind::Tileset:
            return CategoryFolder(ChipSetIndex) / PathFromUtf8(base + ".png");
        case TOutputKind::Picture:
            break;
        }
        return CategoryFolder(category) / PathFromUtf8(base + ".png");
    }
    switch (kind) {
    case TOutputKind::Character:
        return CategoryFolder(CharSetIndex) / PathFromUtf8(base) / CharacterFileName(number);
    case TOutputKind::AutoTile:
        return CategoryFolder(ChipSetIndex) / PathFromUtf8(base) / AutoTileFileName(number);
    case TOutputKind::Tileset:
        return CategoryFolder(ChipSetIndex) / PathFromUtf8(base) / PathFromUtf8(base + ".png");
    case TOutputKind::Picture:
        break;
    }
    return CategoryFolder(category) / PathFromUtf8(base + ".png");
}

std::vector<std::filesystem::path> TOutputPlan::Outputs(int32_t category, std::string_view baseName,
                                                        int32_t characters) const {
    std::vector<std::filesystem::path> files;
    if (category == CharSetIndex) {
        for (int32_t n = 1; n <= characters; ++n)
            files.push_back(OutputPath(category, TOutputKind::Character, baseName, n));
    } else if (category == ChipSetIndex) {
        for (int32_t n = 1; n <= AutoTileCount; ++n)
            files.push_back(OutputPath(category, TOutputKind::AutoTile, baseName, n));
        files.push_back(OutputPath(category, TOutputKind::Tileset, baseName));
    } else {
        files.push_back(OutputPath(category, TOutputKind::Picture, baseName));
    }
    return files;
}

void TOutputPlan::CheckCollisions(const TRunSettings& settings) const {
    // Two sources collide exactly when they share the folder of their outputs and their base
    // name: characters and autotiles add "_<n>" (digits only) or a folder of the base name, so
    // different base names never give one file. Names are folded where the target's file
    // system folds case; sorted, equal keys are neighbours, in category and name order.
    const bool foldCase = FileSystemFoldsCase(settings.TargetFolder);
    struct TSource {
        std::string Key;
        int32_t Category;
        std::filesystem::path File;
    };
    std::vector<TSource> sources;
    for (int32_t i = 0; i < CategoryCount; ++i) {
        if (!settings.Ticked[static_cast<size_t>(i)]) continue;
        auto folder = FindSubfolder(settings.ProjectFolder, Categories[i].Name);
        if (!folder) continue;
        const std::string outputFolder(XpProject() ? XpGraphicsFolder(i) : Categories[i].Name);
        for (const auto& name : ListPictureFiles(*folder)) {
            const std::string base = BaseNameOf(name);
            sources.push_back(
                {outputFolder + "/" + (foldCase ? AsciiLower(base) : base), i, *folder / name});
        }
    }
    std::stable_sort(sources.begin(), sources.end(),
                     [](const TSource& a, const TSource& b) { return a.Key < b.Key; });
    for (size_t k = 1; k < sources.size(); ++k) {
        if (sources[k].Key != sources[k - 1].Key) continue;
        const auto& first = sources[k - 1];
        throw TConversionError("Two pictures would be converted to the same output \"" +
                               BaseNameOf(first.File.filename()) + "\" in " +
                               Quoted(CategoryFolder(first.Category)) + ": " + Quoted(first.File) +
                               " and " + Quoted(sources[k].File) +
                               ". Rename or remove one of them; nothing was converted.");
    }
}

std::vector<std::filesystem::path>
TOutputPlan::ExistingOutputs(const TRunSettings& settings) const {
    std::vector<std::filesystem::path> existing;
    for (int32_t i = 0; i < CategoryCount; ++i) {
        if (!settings.Ticked[static_cast<size_t>(i)]) continue;
        auto folder = FindSubfolder(settings.ProjectFolder, Categories[i].Name);
        if (!folder) continue;
        for (const auto& name : ListPictureFiles(*folder)) {
            const int32_t characters = i == CharSetIndex ? CharactersOf(*folder / name) : 0;
            for (auto& file : Outputs(i, BaseNameOf(name), characters))
                if (Exists(file)) existing.push_back(std::move(file));
        }
    }
    return existing;
}

void TOutputPlan::CheckExistingOutputs(const TRunSettings& settings) const {
    if (!XpProject() || settings.Overwrite) return;
    auto existing = ExistingOutputs(settings);
    if (existing.empty()) return;
    // Named from the project folder: "Graphics/Characters/hero_1.png".
    std::filesystem::path project = target_;
    if (!project.has_filename() && project.has_relative_path()) project = project.parent_path();
    std::string names;
    for (size_t k = 0; k < existing.size() && k < ListedOutputs; ++k) {
        const std::u8string relative = existing[k].lexically_relative(project).generic_u8string();
        names += (k == 0 ? "" : ", ") + std::string(relative.begin(), relative.end());
    }
    if (existing.size() > ListedOutputs)
        names += " and " + std::to_string(existing.size() - ListedOutputs) + " more";
    const std::string count = existing.size() == 1 ? "1 file of this conversion already exists"
                                                   : std::to_string(existing.size()) +
                                                         " files of this conversion already exist";
    throw TConversionError(count + " in the RPG Maker XP project " + Quoted(target_) +
                               " and would be replaced: " + names + ". Nothing was converted.",
                           TFailureKind::ExistingOutputs, std::move(existing));
}

} // namespace conversion
