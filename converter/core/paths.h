#pragma once
// Text and path helpers shared by the core.
//
// Texts inside the core (names shown to the user, BaseName, status texts) are UTF-8 in
// std::string. Paths are std::filesystem::path and are built from UTF-8 through PathFromUtf8,
// so that a name such as "Character n°1.png" is U+00B0 in the platform's own file-name encoding
// (UTF-8 bytes on Linux, the wide API on Windows).

#include <filesystem>
#include <string>
#include <string_view>

namespace conversion {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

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
