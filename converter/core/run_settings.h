#pragma once
// TRunSettings: the window's choices that a run reads, taken as one snapshot when the run
// starts. The window cannot change them during a run (it disables or folds them away), so a
// copy is all the run needs.

#include "converter/core/categories.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace conversion {

// The filter of a run, chosen with the radio group `RGLissage`: each value is the index of its
// item.
enum class TFilter : int32_t {
    None = 0,       // "None": pixel repetition
    Super2xSaI = 1, // "Super2xSaI": the outside tool
};

// The item of `RGLissage` that stands for `filter`.
constexpr int32_t FilterItem(TFilter filter) {
    return static_cast<int32_t>(filter);
}
// The filter of item `item` of `RGLissage`: item 1 is Super2xSaI, any other None.
constexpr TFilter FilterOfItem(int32_t item) {
    return item == FilterItem(TFilter::Super2xSaI) ? TFilter::Super2xSaI : TFilter::None;
}

// Where a run writes its outputs (output_plan.h has the folders and names).
enum class TOutputLayout : uint8_t {
    // Under the target folder, in folders named after the categories; the background colour
    // stays an ordinary colour where the transformations leave it so.
    CategoryFolders,
    // Into an RPG Maker XP project (the target folder holds its Game.rxproj): its Graphics
    // folders, RPG Maker XP's file names, and real transparency (alpha 0 on the key colour).
    XpProject,
};

struct TRunSettings {
    // Items of `Dossiers`, in table order. On the window's first start CharSet and ChipSet are
    // ticked.
    std::array<bool, CategoryCount> Ticked = DefaultTicks();
    // `RGLissage`. The run's one copy: every step reads it from here.
    TFilter Filter = TFilter::None;
    // Item 0 of `AucunOptions`, "Convert colors to 24 bits"; unticked at first start.
    bool ConvertTo24Bits = false;
    // Item 0 of `Super2xSaiOptions`, "Correct transparency problems (May be very slow)";
    // ticked at first start.
    bool CorrectTransparency = true;
    // `RepProj` and `RepDest`. With the layout XpProject, the target folder is the RPG Maker
    // XP project's folder.
    std::filesystem::path ProjectFolder;
    std::filesystem::path TargetFolder;
    TOutputLayout Layout = TOutputLayout::CategoryFolders;
    // XpProject only: outputs that exist already in the project are replaced. Without it, the
    // run refuses to start when any does (category folders are always written over).
    bool Overwrite = false;

    static constexpr std::array<bool, CategoryCount> DefaultTicks() {
        std::array<bool, CategoryCount> ticks{};
        ticks[CharSetIndex] = true;
        ticks[ChipSetIndex] = true;
        return ticks;
    }
};

// Why a run with these settings must not start, or nothing when it may: an empty project or
// target folder (the run would read from and write into the drive's root folder), a project
// folder that does not exist or is no folder, a target folder that is the project folder itself
// (the outputs would replace the source pictures of the same names), no category chosen, or a
// project folder that holds none of the chosen category folders (the message lists those looked
// for): each of these would convert nothing, or the wrong thing, and say it succeeded. With the
// layout XpProject, also a target folder that is not an RPG Maker XP project (XpProjectRefusal).
std::optional<std::string> RefusalReason(const TRunSettings& settings);

} // namespace conversion
