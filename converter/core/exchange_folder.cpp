/*
 * Creates and removes the private folder through which the Super2xSaI tool gets its input and
 * leaves its result. The constructor makes the folder through MakePrivateFolder, which on Windows
 * tries unique names under a descriptor built from the user's SID and elsewhere lets mkdtemp pick
 * the name. The destructor deletes the whole tree and never throws.
 */
#include "converter/core/exchange_folder.h"

#include "converter/core/errors.h"
#include "converter/core/paths.h"

#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include "platform/windows_api.h"
// (after windows.h, which they need)
#include <process.h>
#include <sddl.h>
#else
#include <cstdlib>
#include <unistd.h>
#endif

namespace conversion {

namespace {

constexpr std::string_view FolderPrefix = "porteval-";

#ifdef _WIN32

// The current user's SID as text ("S-1-5-21-..."); empty when the system does not tell.
std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring sid;
    DWORD size = 0;
    // The first call passes no buffer only to learn the size needed; the second fills a buffer of
    // that size. Any failure leaves the result empty.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR text = nullptr;
        auto* user = reinterpret_cast<TOKEN_USER*>(buffer.data());
        if (ConvertSidToStringSidW(user->User.Sid, &text)) {
            sid = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

std::filesystem::path MakePrivateFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns 0 on failure, and a length beyond the buffer when the path would not
    // fit.
    if (n == 0 || n > MAX_PATH)
        throw TConversionError("Cannot find the temporary folder: " +
                               std::system_category().message(static_cast<int>(GetLastError())));
    // Full access for the current user alone, not inherited from the temporary folder.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring sid = CurrentUserSid();
    // Without a SID, or when the descriptor cannot be built, no descriptor is given and the folder
    // takes its parent's default security.
    if (!sid.empty()) {
        std::wstring sddl = L"D:P(A;OICI;FA;;;" + sid + L")";
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                 &descriptor, nullptr))
            attributes.lpSecurityDescriptor = descriptor;
    }
    std::filesystem::path folder;
    DWORD error = ERROR_ALREADY_EXISTS;
    // Names look like "porteval-4120-385902-0". Only a name already taken leads to another
    // attempt, up to 100; any other error ends the loop at once.
    for (unsigned attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
        std::string name = std::string(FolderPrefix) + std::to_string(_getpid()) + "-" +
                           std::to_string(GetTickCount64() % 1000000) + "-" +
                           std::to_string(attempt);
        folder = std::filesystem::path(temp) / PathFromUtf8(name);
        error = CreateDirectoryW(folder.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
    }
    if (descriptor) LocalFree(descriptor);
    if (error != ERROR_SUCCESS)
        throw TConversionError("Cannot create the exchange folder of the Super2xSaI tool in " +
                               Quoted(std::filesystem::path(temp)) + ": " +
                               std::system_category().message(static_cast<int>(error)));
    return folder;
}

#else

std::filesystem::path MakePrivateFolder() {
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    // mkdtemp makes the folder with mode 0700 under a name no other process has.
    std::string pattern = (temp / (std::string(FolderPrefix) + "XXXXXX")).string();
    // mkdtemp overwrites the X's in place, so afterwards the pattern holds the created folder's
    // path.
    if (!mkdtemp(pattern.data()))
        throw TConversionError("Cannot create the exchange folder of the Super2xSaI tool in " +
                               Quoted(temp) + ": " + std::generic_category().message(errno));
    return std::filesystem::path(pattern);
}

#endif

} // namespace

TExchangeFolder::TExchangeFolder() : path_(MakePrivateFolder()) {}

TExchangeFolder::~TExchangeFolder() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing; a folder that cannot be removed is
    // left behind.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TExchangeFolder::TempImagePath() const {
    return path_ / PathFromUtf8(TempImageName);
}

std::filesystem::path TExchangeFolder::ResultImagePath() const {
    return path_ / PathFromUtf8(ResultImageName);
}

} // namespace conversion
