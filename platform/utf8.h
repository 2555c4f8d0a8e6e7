#pragma once
// Text as UTF-8 on every system: paths built from and shown as UTF-8, and the command line's
// arguments as UTF-8 whatever the console's code page.
//
// Paths are std::filesystem::path in the system's own file-name encoding (UTF-8 bytes on Linux,
// the wide API on Windows), so that a name such as "Character n°1.png" is U+00B0 on both.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The program's arguments after its name, in UTF-8. On Windows they are read again from the
// wide command line, since `argv` there holds them in the ANSI code page, which loses every
// character outside it; elsewhere they are `argv` as it is.
std::vector<std::string> CommandArguments(int argc, char** argv);

} // namespace platform
