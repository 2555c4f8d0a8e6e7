#pragma once
// TExchangeFolder: the private folder through which a run (or, later, each job of a run) hands
// pictures to the Super2xSaI tool and takes its results back.
//
// A new folder with a unique name under the system's temporary folder (std::filesystem's
// temp_directory_path: $TMPDIR or /tmp; GetTempPathW on Windows), created with access for its
// owner only (mkdtemp's 0700; on Windows a protected DACL granting the current user alone). It
// holds the two exchange files under their fixed names, and the tool runs with the folder as
// its working folder, so its command line stays "temp.bmp Result.bmp -e 3". The destructor
// removes the folder and everything in it, after a success, a failure or a stop alike; nothing
// is ever written into the folder the program was started from.

#include <filesystem>
#include <string_view>

namespace conversion {

// The exchange files' names, relative to the exchange folder (the tool's working folder).
inline constexpr std::string_view TempImageName = "temp.bmp";
inline constexpr std::string_view ResultImageName = "Result.bmp";

class TExchangeFolder {
public:
    // Creates the folder; throws TConversionError with the system's reason when it cannot.
    TExchangeFolder();
    ~TExchangeFolder();
    TExchangeFolder(const TExchangeFolder&) = delete;
    TExchangeFolder& operator=(const TExchangeFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path TempImagePath() const;
    std::filesystem::path ResultImagePath() const;

private:
    std::filesystem::path path_;
};

} // namespace conversion
