#pragma once
// The category table: the sixteen resource folders of a project, in the order in which a run
// processes them (the order of the items of the window's check group `Dossiers`), each with
// its group. The group decides which per-file step converts the folder's files and which tag
// the magnification step and the transformations receive.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace conversion {

enum class TCategoryGroup : uint8_t {
    Charset,             // character sets, tag "Charset"
    Chipset,             // chip sets, tag "Chipset"
    OthersWithoutTransp, // tag "AutresSansTransp"
    OthersWithTransp,    // tag "AutresAvecTransp"
};

struct TCategory {
    std::string_view Name; // folder name, as shown in `Dossiers`
    TCategoryGroup Group;
};

inline constexpr int32_t CategoryCount = 16;

inline constexpr std::array<TCategory, CategoryCount> Categories{{
    {"Backdrop", TCategoryGroup::OthersWithoutTransp},
    {"Battle", TCategoryGroup::OthersWithTransp},
    {"Battle2", TCategoryGroup::OthersWithoutTransp},
    {"BattleCharSet", TCategoryGroup::OthersWithTransp},
    {"BattleWeapon", TCategoryGroup::OthersWithTransp},
    {"CharSet", TCategoryGroup::Charset},
    {"ChipSet", TCategoryGroup::Chipset},
    {"FaceSet", TCategoryGroup::OthersWithoutTransp},
    {"Frame", TCategoryGroup::OthersWithoutTransp},
    {"GameOver", TCategoryGroup::OthersWithoutTransp},
    {"Monster", TCategoryGroup::OthersWithTransp},
    {"Panorama", TCategoryGroup::OthersWithoutTransp},
    {"Picture", TCategoryGroup::OthersWithoutTransp},
    {"System", TCategoryGroup::OthersWithoutTransp},
    {"System2", TCategoryGroup::OthersWithoutTransp},
    {"Title", TCategoryGroup::OthersWithoutTransp},
}};

inline constexpr int32_t CharSetIndex = 5;
inline constexpr int32_t ChipSetIndex = 6;

// Tags passed to Magnify and the transformations.
inline constexpr std::string_view TagCharset = "Charset";
inline constexpr std::string_view TagChipset = "Chipset";
inline constexpr std::string_view TagOthersWithoutTransp = "AutresSansTransp";
inline constexpr std::string_view TagOthersWithTransp = "AutresAvecTransp";
// The tag under which the others with transparency run the antialiasing correction.
inline constexpr std::string_view TagRest = "LeReste :)";

std::string_view GroupTag(TCategoryGroup group);

// Index of the category named exactly `name`; nothing for another name.
std::optional<int32_t> CategoryIndex(std::string_view name);
// Index of the category whose name equals `name` without regard to ASCII case.
std::optional<int32_t> CategoryIndexNoCase(std::string_view name);

} // namespace conversion
