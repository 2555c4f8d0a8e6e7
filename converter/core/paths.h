#pragma once
// Text and path helpers shared by the core.
//
// Texts inside the core (names shown to the user, BaseName, status texts) are UTF-8 in
// std::string. Paths are std::filesystem::path and are built from UTF-8 through PathFromUtf8
// (platform/utf8.h).

#include "platform/utf8.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace conversion {

using platform::PathFromUtf8;
using platform::Utf8FromPath;

// `text` without its last `count` characters (UTF-8 code points); empty when it has fewer.
std::string DropLastCharacters(std::string_view text, size_t count);

// ASCII letters folded to lower case; other bytes unchanged.
std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Orders names without regard to ASCII case; names equal but for case are then ordered by
// their bytes, so that the order is total.
bool LessNoCase(std::string_view a, std::string_view b);

// The path in double quotes, for messages.
std::string Quoted(const std::filesystem::path& path);

} // namespace conversion
