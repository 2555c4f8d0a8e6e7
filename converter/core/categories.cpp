#include "converter/core/categories.h"

#include "converter/core/paths.h"

namespace conversion {

std::string_view GroupTag(TCategoryGroup group) {
    switch (group) {
    case TCategoryGroup::Charset:
        return TagCharset;
    case TCategoryGroup::Chipset:
        return TagChipset;
    case TCategoryGroup::OthersWithoutTransp:
        return TagOthersWithoutTransp;
    case TCategoryGroup::OthersWithTransp:
        return TagOthersWithTransp;
    }
    return {};
}

std::optional<int32_t> CategoryIndex(std::string_view name) {
    for (int32_t i = 0; i < CategoryCount; ++i)
        if (Categories[i].Name == name) return i;
    return std::nullopt;
}

std::optional<int32_t> CategoryIndexNoCase(std::string_view name) {
    for (int32_t i = 0; i < CategoryCount; ++i)
        if (EqualsNoCase(Categories[i].Name, name)) return i;
    return std::nullopt;
}

} // namespace conversion
