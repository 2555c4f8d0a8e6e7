#pragma once
// TOutputPlan: where a run writes each of its outputs, for both layouts, in one place. The steps
// ask it for the path of every file they write; before a run, the worker asks it whether two
// sources would give one output and, in an RPG Maker XP project, which outputs exist already.
//
// Category folders (the default layout), under the target folder T:
//   whole pictures       T/<category>/<name>.png
//   chip sets            T/ChipSet/<sheet>/<sheet>.png and T/ChipSet/<sheet>/AutoTile n°N.png
//   character sets       T/CharSet/<sheet>/Character n°N.png
//
// An RPG Maker XP project P (the folder holding Game.rxproj), into its Graphics folder:
//   CharSet              P/Graphics/Characters/<sheet>_<n>.png
//   ChipSet              P/Graphics/Tilesets/<sheet>.png and P/Graphics/Autotiles/<sheet>_<n>.png
//   Backdrop             P/Graphics/Battlebacks/      Battle, Battle2   P/Graphics/Animations/
//   Monster              P/Graphics/Battlers/         Panorama          P/Graphics/Panoramas/
//   Picture              P/Graphics/Pictures/         Title             P/Graphics/Titles/
//   GameOver             P/Graphics/Gameovers/
//   the categories RPG Maker XP has no place for (BattleCharSet, BattleWeapon, FaceSet, Frame,
//   System, System2) keep their own folder name under P/Graphics/.
// Pieces are numbered from 1 in the order the steps cut them (row by row), without leading
// zeros. A folder that exists already under another letter case ("graphics", "CHARACTERS") is
// used as it is, so that a project copied from Windows gets no second folder beside it.

#include "converter/core/categories.h"
#include "converter/core/run_settings.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// The file that marks an RPG Maker XP project, and the project's folder of pictures.
inline constexpr std::string_view XpProjectFileName = "Game.rxproj";
inline constexpr std::string_view XpGraphicsFolderName = "Graphics";
inline constexpr std::string_view XpAutotilesFolderName = "Autotiles";

// The folder under Graphics that receives a category's pictures (chip sets: their tilesets).
std::string_view XpGraphicsFolder(int32_t category);

// The file names of the pieces in category folders: "Character n°N.png", "AutoTile n°N.png".
std::filesystem::path CharacterFileName(int32_t number);
std::filesystem::path AutoTileFileName(int32_t number);

enum class TOutputKind : uint8_t {
    Picture,   // a whole picture of an "other" category
    Tileset,   // the reassembled tileset of a chip set
    Character, // one character of a character set
    AutoTile,  // one autotile of a chip set
};

// Why `folder` cannot be written into as an RPG Maker XP project (it is empty, does not exist,
// is no folder, or holds no Game.rxproj), or nothing when it can.
std::optional<std::string> XpProjectRefusal(const std::filesystem::path& folder);

// The number of characters that a character set of width x height pixels (at source size) is
// cut into: cells of 144 x 256 over the doubled sheet, partial cells at its edges included.
int32_t CharacterCount(int32_t width, int32_t height);

class TOutputPlan {
public:
    // Category folders under an empty target.
    TOutputPlan() = default;
    // The plan of a run with `settings`. In an RPG Maker XP project it looks up the Graphics
    // folders that exist already (see above).
    explicit TOutputPlan(const TRunSettings& settings);

    // True when this is the plan of a run with `settings`: the same layout and target folder.
    bool PlannedFor(const TRunSettings& settings) const {
        return layout_ == settings.Layout && target_ == settings.TargetFolder;
    }

    // True when the outputs go into an RPG Maker XP project, with real transparency.
    bool XpProject() const { return layout_ == TOutputLayout::XpProject; }

    // The output file of the source whose base name is `baseName` (UTF-8) in `category`:
    // `number` counts characters and autotiles from 1 and is ignored for the other kinds.
    std::filesystem::path OutputPath(int32_t category, TOutputKind kind, std::string_view baseName,
                                     int32_t number = 0) const;

    // The folder where a category's whole pictures (chip sets: tilesets) go; for messages.
    std::filesystem::path CategoryFolder(int32_t category) const;

    // Throws TConversionError naming two sources of the ticked categories of `settings` whose
    // outputs would be the same files (names compared as the target's file system compares
    // them). In an RPG Maker XP project, sources of two categories that share a folder (Battle
    // and Battle2) collide too.
    void CheckCollisions(const TRunSettings& settings) const;

    // Every output of a run with `settings` that exists already, in the order the run would
    // write them. Character sets are read to know how many characters they give; one that
    // cannot be read lists none (the run reports it when it gets there).
    std::vector<std::filesystem::path> ExistingOutputs(const TRunSettings& settings) const;

    // Throws TConversionError of kind ExistingOutputs (its message names the first ones, when
    // there are many) when the outputs go into an RPG Maker XP project, replacing them is not
    // allowed, and some exist already.
    void CheckExistingOutputs(const TRunSettings& settings) const;

private:
    // The files that the source `baseName` of `category` gives, for a character set of
    // `characters` characters.
    std::vector<std::filesystem::path> Outputs(int32_t category, std::string_view baseName,
                                               int32_t characters) const;

    TOutputLayout layout_ = TOutputLayout::CategoryFolders;
    std::filesystem::path target_;
    // XP project: the folder of each category, and the autotiles' folder.
    std::array<std::filesystem::path, CategoryCount> folders_;
    std::filesystem::path autotiles_;
};

} // namespace conversion
