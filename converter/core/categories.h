#pragma once
// The category table: the sixteen resource folders of a project, in the order in which a run
// processes them (the order of the items of the window's check group `Dossiers`), each with
// its group. The group decides which per-file step converts the folder's files, where the
// magnification step finds the key colour, and where the antialiasing correction does.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace conversion {

enum class TCategoryGroup : uint8_t {
    Charset,             // character sets ("Charset")
    Chipset,             // chip sets ("Chipset")
    OthersWithoutTransp, // other resources without transparency ("AutresSansTransp")
    OthersWithTransp,    // other resources with transparency ("AutresAvecTransp")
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

// Index of the category named exactly `name`; nothing for another name.
std::optional<int32_t> CategoryIndex(std::string_view name);
// Index of the category whose name equals `name` without regard to ASCII case.
std::optional<int32_t> CategoryIndexNoCase(std::string_view name);

} // namespace conversion
