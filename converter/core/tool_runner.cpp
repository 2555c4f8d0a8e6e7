/*
 * Finds the outside image tool and runs it for one pass, turning each way a pass can end into an
 * exception. LocateTool looks beside the running executable, then on the search path.
 * TToolRunner::Resolve prefers ToolPath and otherwise stores the located path in resolved_. Run
 * resolves the tool and starts it in WorkingDirectory under TimeLimit and StopRequest. It then
 * reads the exit status in a fixed order: stop, time limit, signal, non-zero code.
 */
#include "converter/core/tool_runner.h"

#include "converter/core/errors.h"
#include "converter/core/exchange_folder.h"
#include "converter/core/paths.h"

#include <system_error>

namespace conversion {

std::vector<std::string> ToolArguments() {
    return {std::string(TempImageName), std::string(ResultImageName), "-e", "3"};
}

std::optional<std::filesystem::path> LocateTool() {
    auto executable = platform::RunningExecutablePath();
    if (!executable.empty()) {
        auto beside = executable.parent_path() / PathFromUtf8(ToolFileName);
        std::error_code ec;
        // The error_code overload means an unreadable candidate counts as absent, so the search
        // moves on to the search path instead of throwing.
        if (std::filesystem::is_regular_file(beside, ec)) return beside;
    }
    return platform::FindOnSearchPath(ToolFileName);
}

namespace {

// "60 s", "1.5 s".
std::string LimitText(std::chrono::milliseconds limit) {
    auto ms = limit.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps the fraction's leading zeros. For 1050 ms, 1050 becomes "050", then
        // "05" once the trailing zero is trimmed, giving "1.05 s". For 1500 ms the result is "1.5
        // s".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

} // namespace

std::filesystem::path TToolRunner::Resolve() {
    if (!ToolPath.empty()) return ToolPath;
    // The search runs until it succeeds once. A failed lookup leaves resolved_ empty, so the next
    // pass searches again.
    if (resolved_.empty()) {
        auto found = LocateTool();
        if (!found)
            throw TToolError("The Super2xSaI tool \"" + std::string(ToolFileName) +
                             "\" was found neither beside this program nor on PATH");
        resolved_ = *found;
    }
    return resolved_;
}

void TToolRunner::Run() {
    auto tool = Resolve();
    platform::TExitStatus status;
    try {
        status =
            platform::RunProgram(tool, ToolArguments(), WorkingDirectory, TimeLimit, StopRequest);
    } catch (const std::system_error& e) {
        throw TToolError("The Super2xSaI tool " + Quoted(tool) +
                         " cannot be started: " + e.code().message());
    }
    // Asked to stop: the tool was ended, or it ended of the same interruption (Ctrl+C reaches
    // every program of the terminal's foreground group).
    if (status.Stopped || (StopRequest && StopRequest->load() && !status.Success()))
        throw TRunInterrupted("The run was stopped while the Super2xSaI tool " + Quoted(tool) +
                              " was running");
    // This is checked after the stop request, so a pass that was both stopped and late is reported
    // as interrupted.
    if (status.TimedOut)
        throw TToolError("The Super2xSaI tool " + Quoted(tool) +
                         " did not end within the limit of " + LimitText(TimeLimit) +
                         " and was ended");
    // When the tool did not exit normally, Code holds the signal number.
    if (!status.Exited)
        throw TToolError("The Super2xSaI tool " + Quoted(tool) + " was ended by signal " +
                         std::to_string(status.Code));
    if (status.Code != 0)
        throw TToolError("The Super2xSaI tool " + Quoted(tool) + " failed with exit status " +
                         std::to_string(status.Code));
}

} // namespace conversion
