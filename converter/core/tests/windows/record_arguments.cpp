// A program for the Windows tests of the tool runner. It writes into "arguments.txt" in its
// working directory what it was started with: its arguments as CommandLineToArgvW reads them from
// its wide command line (the program name first), then its working directory; each as UTF-8
// followed by a NUL byte. It ends with the exit code that RECORD_ARGUMENTS_EXIT names (0 when
// the variable is not set).

#include "platform/windows_api.h"
// (after windows.h, which it needs)
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the terminating NUL
    return out;
}

} // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return 100;
    std::string record;
    for (int i = 0; i < count; ++i)
        record += Utf8(arguments[i]) + '\0';
    LocalFree(arguments);

    wchar_t folder[4096];
    DWORD length = GetCurrentDirectoryW(4096, folder);
    if (length == 0 || length >= 4096) return 101;
    record += Utf8(folder) + '\0';

    std::FILE* file = _wfopen(L"arguments.txt", L"wb");
    if (!file) return 102;
    bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) != 0 || !written) return 103;

    const char* code = std::getenv("RECORD_ARGUMENTS_EXIT");
    return code ? static_cast<int>(std::strtoul(code, nullptr, 10)) : 0;
}
