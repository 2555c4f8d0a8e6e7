/*
 * Finds a category's position in Categories by a linear scan, either exactly or ignoring ASCII
 * case. An unknown name gives nothing.
 */
#include "converter/core/categories.h"

#include "converter/core/paths.h"

namespace conversion {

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
