#pragma once
// Starting a program and waiting for it, directly with an argument vector: no shell, no window
// (posix_spawn + waitpid on POSIX, CreateProcessW + WaitForSingleObject on Windows); and finding
// programs: the running executable's own path, a file on PATH.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a program ended.
struct TExitStatus {
    bool Exited = true;    // false: ended by a signal
    int32_t Code = 0;      // the exit code, or the signal number when !Exited
    bool TimedOut = false; // it outlived the time limit and was ended
    bool Stopped = false;  // the stop request was set while it ran, and it was ended
    bool Success() const { return Exited && Code == 0 && !TimedOut && !Stopped; }
};

// Starts `program` with `arguments` (UTF-8; the program's own name is passed as argument 0) in
// `workingDirectory`, and waits for it to end. With a `timeLimit` above zero, a program still
// running after it is ended (SIGKILL, TerminateProcess) and the status says TimedOut; when
// `stop` is set while it runs, it is ended at once and the status says Stopped. Throws
// std::system_error when the program cannot be started.
TExitStatus RunProgram(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments,
                       const std::filesystem::path& workingDirectory,
                       std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero(),
                       const std::atomic<bool>* stop = nullptr);

// The running executable's path (/proc/self/exe, GetModuleFileNameW); empty when unknown.
std::filesystem::path RunningExecutablePath();

// The first file `fileName` in the folders of PATH that the user may execute.
std::optional<std::filesystem::path> FindOnSearchPath(std::string_view fileName);

// One argument quoted so that CommandLineToArgvW gives it back unchanged (UTF-8 in and out).
std::string QuoteWindowsArgument(std::string_view argument);

} // namespace platform
