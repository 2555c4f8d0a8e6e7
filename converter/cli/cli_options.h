#pragma once
// The command line of porteval-cli.

#include "converter/core/run_settings.h"
#include "converter/core/tool_runner.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace porteval_cli {

struct TCliOptions {
    conversion::TRunSettings Settings;
    // Empty: the Super2xSaI tool is looked up beside the program, then on PATH.
    std::filesystem::path ToolPath;
    // The longest one pass of the tool may take (--tool-timeout SECONDS).
    std::chrono::milliseconds ToolTimeLimit = conversion::DefaultToolTimeLimit;
    // How many files of a folder are converted at once (--jobs N); 0: one per processor core.
    int32_t Jobs = 0;
    bool Help = false;
    bool Version = false;
};

// Reads the arguments (without the program name). Throws std::invalid_argument with a message
// for the user on a bad command line; --project and either --target or --xp-project are
// required unless --help or --version.
TCliOptions ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string UsageText();

// The text of --version: the program's name and version, one line.
std::string VersionText();

} // namespace porteval_cli
