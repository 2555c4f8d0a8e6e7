#pragma once
// Starting the outside Super2xSaI tool and waiting for it.
//
// The tool is started directly with an argument vector: no shell, no window (posix_spawn +
// waitpid on POSIX, CreateProcessW + WaitForSingleObject on Windows). A pass has a time limit,
// past which the tool is ended, and ends the tool at once when the run is asked to stop. It is
// looked up beside the running executable, then on PATH, unless a path is given.

#include "platform/process.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

#ifdef _WIN32
inline constexpr std::string_view ToolFileName = "2XSAI.EXE";
#else
inline constexpr std::string_view ToolFileName = "2xsai";
#endif

// The arguments of every tool pass: input "temp.bmp", output "Result.bmp", Super2xSaI ("-e 3").
// Both files are relative to the tool's working directory, the run's exchange folder
// (exchange_folder.h).
std::vector<std::string> ToolArguments();

// How long one tool pass may take before the tool is ended (porteval-cli --tool-timeout).
inline constexpr std::chrono::seconds DefaultToolTimeLimit{60};

// ToolFileName beside the running executable, else on PATH.
std::optional<std::filesystem::path> LocateTool();

// The Super2xSaI tool of a converter (the starter `Conv`).
class TToolRunner {
public:
    // The tool to start; empty: LocateTool at the first pass.
    std::filesystem::path ToolPath;
    // The working directory of every pass: the run's exchange folder.
    std::filesystem::path WorkingDirectory;
    // The longest a pass may take; zero or less: no limit.
    std::chrono::milliseconds TimeLimit = DefaultToolTimeLimit;
    // The run's stop request (null: none): a tool running when it is set is ended at once.
    const std::atomic<bool>* StopRequest = nullptr;

    // The tool that passes start (ToolPath, or the one located). Throws TToolError when none is
    // found.
    std::filesystem::path Resolve();

    // Runs the tool with ToolArguments and waits for it. Throws TToolError, naming the tool,
    // when it cannot be started, outlives TimeLimit (naming the limit) or does not end with exit
    // status 0; throws TRunInterrupted when the stop request ended it.
    void Run();

private:
    std::filesystem::path resolved_;
};

} // namespace conversion
