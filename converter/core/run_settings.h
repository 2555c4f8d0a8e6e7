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

// Item 0 of `RGLissage`.
inline constexpr int32_t FilterNone = 0;
// Item 1 of `RGLissage`.
inline constexpr int32_t FilterSuper2xSaI = 1;

struct TRunSettings {
    // Items of `Dossiers`, in table order. On the window's first start CharSet and ChipSet are
    // ticked.
    std::array<bool, CategoryCount> Ticked = DefaultTicks();
    // `RGLissage`: FilterNone or FilterSuper2xSaI.
    int32_t Filter = FilterNone;
    // Item 0 of `AucunOptions`, "Convert colors to 24 bits"; unticked at first start.
    bool ConvertTo24Bits = false;
    // Item 0 of `Super2xSaiOptions`, "Correct transparency problems (May be very slow)";
    // ticked at first start.
    bool CorrectTransparency = true;
    // `RepProj` and `RepDest`.
    std::filesystem::path ProjectFolder;
    std::filesystem::path TargetFolder;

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
// for): each of these would convert nothing, or the wrong thing, and say it succeeded.
std::optional<std::string> RefusalReason(const TRunSettings& settings);

} // namespace conversion
