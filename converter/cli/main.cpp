// porteval-cli: the conversion run from a terminal, for batch work and scripts.

#include "converter/cli/cli_options.h"
#include "converter/cli/terminal_view.h"

#include "converter/core/conversion_worker.h"
#include "converter/core/converter.h"
#include "converter/core/paths.h"
#include "converter/core/step_dispatcher.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/windows_api.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitInterrupted = 130;

// The worker of the run in progress, for the signal handler (an atomic pointer, so the handler
// reads it without a race).
std::atomic<conversion::TConversionWorker*> RunningWorker{nullptr};
std::atomic<bool> Interrupted{false};

// The signals that stop a run: Ctrl+C, and the polite ends of a session or a service manager.
#ifdef _WIN32
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

// The first stop signal stops the run after the file in progress (at once while the tool runs,
// which is ended); a second one ends the program.
extern "C" void OnStopSignal(int signal) {
    Interrupted.store(true);
    if (auto* worker = RunningWorker.load()) worker->RequestStop();
    std::signal(signal, SIG_DFL);
}

// Installs the stop handlers for the life of the object, then restores the defaults.
struct TStopSignals {
    TStopSignals() {
        for (int s : StopSignals)
            std::signal(s, OnStopSignal);
    }
    ~TStopSignals() {
        for (int s : StopSignals)
            std::signal(s, SIG_DFL);
    }
};

int Run(const porteval_cli::TCliOptions& options) {
    porteval_cli::TTerminalView view(stdout, porteval_cli::IsTerminal(stdout));
    conversion::TConverter converter(view);
    if (!options.ToolPath.empty())
        converter.Conv().ToolPath = std::filesystem::absolute(options.ToolPath);
    converter.Conv().TimeLimit = options.ToolTimeLimit;
    conversion::TDirectDispatcher dispatcher;
    conversion::TConversionWorker worker(converter, dispatcher, options.Settings);
    worker.SetJobs(options.Jobs > 0 ? options.Jobs : conversion::DefaultJobCount());

    {
        RunningWorker.store(&worker);
        TStopSignals stopSignals;
        // A signal that came before the handler was in place still stops the run.
        if (Interrupted.load()) worker.RequestStop();
        worker.Execute();
        RunningWorker.store(nullptr);
    }

    if (const auto& failure = worker.Failure()) {
        // The view has reported it; files that exist already can be replaced on request.
        if (!failure->ExistingOutputs.empty())
            std::fprintf(stderr, "porteval-cli: add --overwrite to replace them\n");
        return ExitFailure;
    }
    if (Interrupted.load()) {
        std::fprintf(stderr, "porteval-cli: interrupted after %d files\n", view.FilesStarted());
        return ExitInterrupted;
    }
    std::printf("%d files converted into %s\n", view.FilesStarted(),
                conversion::Quoted(options.Settings.TargetFolder).c_str());
    return 0;
}

#ifdef _WIN32
// While the program runs, the console shows the texts as UTF-8 and reads the progress bar's
// escape sequence (erase to the end of the line) instead of printing it.
struct TConsole {
    UINT PreviousCodePage = GetConsoleOutputCP();
    HANDLE Output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD PreviousMode = 0;
    bool ModeChanged = false;
    TConsole() {
        if (PreviousCodePage != 0) SetConsoleOutputCP(CP_UTF8);
        if (GetConsoleMode(Output, &PreviousMode))
            ModeChanged =
                SetConsoleMode(Output, PreviousMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
    ~TConsole() {
        if (PreviousCodePage != 0) SetConsoleOutputCP(PreviousCodePage);
        if (ModeChanged) SetConsoleMode(Output, PreviousMode);
    }
};
#endif

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    TConsole console;
#endif
    std::vector<std::string> arguments = platform::CommandArguments(argc, argv);
    porteval_cli::TCliOptions options;
    try {
        options = porteval_cli::ParseCommandLine(arguments);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "porteval-cli: %s\n\n%s", e.what(), porteval_cli::UsageText().c_str());
        return ExitUsage;
    }
    if (options.Help) {
        std::fputs(porteval_cli::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::fputs(porteval_cli::VersionText().c_str(), stdout);
        return 0;
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "porteval-cli: %s\n", e.what());
        return ExitFailure;
    }
}
