/*
 * Converts between UTF-8 strings and std::filesystem::path by copying the bytes through
 * std::u8string, so the path type handles the system's own encoding. CommandArguments uses the
 * same conversion for Windows' wide command line.
 */
#include "platform/utf8.h"

#include "platform/windows_api.h"

#ifdef _WIN32
// (after windows.h, which it needs)
#include <shellapi.h>
#endif

namespace platform {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Index 0 is the program's name; a null result from CommandLineToArgvW gives no arguments.
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(Utf8FromPath(std::filesystem::path(wide[i])));
    LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

} // namespace platform
