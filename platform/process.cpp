// Starting programs and waiting for them, and finding them: the POSIX and the Windows way.
#include "platform/process.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
// Passed to posix_spawn, so the child gets this process's environment as it stands, including any
// PATH set at run time.
extern char** environ;
#endif

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long to wait before looking at the stop request and the clock again: at most
// `StopPollInterval`, and no longer than is left of the time limit.
constexpr std::chrono::milliseconds StopPollInterval{50};

// The remaining time plus 1 ms, kept between 1 ms and 50 ms. duration_cast truncates, and the
// extra millisecond keeps the wait from ending just short of the limit. Example: a 1000 ms limit
// with 980 ms gone gives 20 + 1 = 21 ms; with the limit already passed, the value is clamped to 1.
std::chrono::milliseconds NextWait(std::chrono::milliseconds timeLimit, Clock::time_point start) {
    if (timeLimit <= std::chrono::milliseconds::zero()) return StopPollInterval;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(start + timeLimit - Clock::now()) +
        std::chrono::milliseconds(1);
    return std::clamp(left, std::chrono::milliseconds(1), StopPollInterval);
}

// A limit of zero or below means no limit, so this is then never true.
bool PastLimit(std::chrono::milliseconds timeLimit, Clock::time_point start) {
    return timeLimit > std::chrono::milliseconds::zero() && Clock::now() - start >= timeLimit;
}

} // namespace

// An argument that is non-empty and has no space, tab, newline, vertical tab or quote is returned
// as it is; an empty one becomes "".
std::string QuoteWindowsArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    // Backslashes are literal unless they precede a quote: before a quote (an escaped one inside,
    // or the closing one) each must be doubled.
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else if (c == '"') {
            // 2n + 1 backslashes: the n doubled, plus one that escapes the quote. Example: a\"b
            // becomes "a\\\"b".
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
            backslashes = 0;
        } else {
            // Backslashes not followed by a quote stay as they are.
            out.append(backslashes, '\\');
            out += c;
            backslashes = 0;
        }
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

#ifdef _WIN32

TExitStatus RunProgram(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments,
                       const std::filesystem::path& workingDirectory,
                       std::chrono::milliseconds timeLimit, const std::atomic<bool>* stop) {
    // The program's own path is argument 0, quoted like the others.
    std::string commandLine = QuoteWindowsArgument(Utf8FromPath(program));
    for (const auto& argument : arguments)
        commandLine += " " + QuoteWindowsArgument(argument);
    std::wstring wideCommandLine = PathFromUtf8(commandLine).wstring();
    std::wstring wideProgram = program.wstring();
    std::wstring wideDirectory = workingDirectory.wstring();

    STARTUPINFOW startup{};
    // CreateProcessW needs the structure's size in cb.
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // DETACHED_PROCESS: the tool gets no console at all, so none is made for it (no window, and
    // no console host that would hold the working directory for a while after the tool ended).
    if (!CreateProcessW(
            wideProgram.c_str(), wideCommandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
            nullptr, wideDirectory.empty() ? nullptr : wideDirectory.c_str(), &startup, &process))
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    // The thread handle is never used, so it is closed at once.
    CloseHandle(process.hThread);
    const auto start = Clock::now();
    TExitStatus status;
    for (;;) {
        // Waits in slices of at most 50 ms, so the stop flag and the clock are checked between
        // slices.
        DWORD waited = WaitForSingleObject(process.hProcess,
                                           static_cast<DWORD>(NextWait(timeLimit, start).count()));
        // Signalled or failed both end the loop; only a timeout goes round again.
        if (waited != WAIT_TIMEOUT) break;
        // A stop request wins over the time limit, so at most one of the two flags is set.
        status.Stopped = stop && stop->load();
        status.TimedOut = !status.Stopped && PastLimit(timeLimit, start);
        if (status.Stopped || status.TimedOut) {
            TerminateProcess(process.hProcess, 1);
            // Waits for the termination to finish, so the exit code read below is final.
            WaitForSingleObject(process.hProcess, INFINITE);
            break;
        }
    }
    // Stays 1 if GetExitCodeProcess fails.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // Always true here: a process ended by TerminateProcess reports the code passed to it, 1.
    status.Exited = true;
    status.Code = static_cast<int32_t>(code);
    return status;
}

// GetModuleFileNameW fills the whole buffer when the path is truncated, so the buffer doubles
// until the result is shorter than the buffer.
std::filesystem::path RunningExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // 0 means failure, which gives an empty path.
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

#else

namespace {

// A normal exit gives its code; a signal gives Exited false and the signal number; anything else
// gives code 0.
TExitStatus StatusOf(int status) {
    TExitStatus out;
    if (WIFEXITED(status)) {
        out.Code = WEXITSTATUS(status);
    } else {
        out.Exited = false;
        out.Code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return out;
}

// Waits for `pid` for up to `wait`, waking when it ends: through a pidfd where the system has
// them, else in short sleeps. A signal that interrupts the wait only shortens it.
void WaitAWhile(pid_t pid, int pidfd, std::chrono::milliseconds wait) {
    (void)pid;
    // The pidfd becomes readable when the process ends, so poll returns early instead of waiting
    // out the slice.
    if (pidfd >= 0) {
        pollfd fd{pidfd, POLLIN, 0};
        poll(&fd, 1, static_cast<int>(wait.count()));
        return;
    }
    // Without a pidfd, `wait` is not used: the caller's loop checks with waitpid after each 1 ms
    // sleep.
    timespec pause{0, 1000000}; // 1 ms: a pass of the tool takes a few ms to a few seconds
    nanosleep(&pause, nullptr);
}

} // namespace

TExitStatus RunProgram(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments,
                       const std::filesystem::path& workingDirectory,
                       std::chrono::milliseconds timeLimit, const std::atomic<bool>* stop) {
    // The native form of the path is both argv[0] and the file that is spawned.
    std::string programName = program.string();
    std::vector<std::string> argStrings;
    argStrings.push_back(programName);
    for (const auto& argument : arguments)
        argStrings.push_back(PathFromUtf8(argument).string());
    // argv points into argStrings, which must stay alive until posix_spawn returns.
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Destroys the file actions on every way out of the function, including the throws.
    struct ActionsGuard {
        posix_spawn_file_actions_t* actions;
        ~ActionsGuard() { posix_spawn_file_actions_destroy(actions); }
    } guard{&actions};
    if (!workingDirectory.empty()) {
        // The child changes to the working directory before it runs the program; an error here is
        // thrown before anything starts.
        int error = posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        if (error != 0) throw std::system_error(error, std::generic_category());
    }

    pid_t pid = 0;
    // posix_spawn does not search PATH, so `program` must be a path to the file.
    int error = posix_spawn(&pid, programName.c_str(), &actions, nullptr, argv.data(), environ);
    if (error != 0) throw std::system_error(error, std::generic_category());

    const auto start = Clock::now();
    int pidfd = -1;
#ifdef SYS_pidfd_open
    // A failed pidfd_open returns -1, which falls back to short sleeps.
    pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    // Closes the pidfd on every return, including the throws.
    struct FdGuard {
        int fd;
        ~FdGuard() {
            if (fd >= 0) close(fd);
        }
    } fdGuard{pidfd};

    // Blocks until the child is reaped, retrying when a signal interrupts.
    auto reap = [pid]() -> int {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) throw std::system_error(errno, std::generic_category());
        }
        return status;
    };
    for (;;) {
        int status = 0;
        // WNOHANG: only checks, and returns 0 while the child runs.
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return StatusOf(status);
        // EINTR just goes round the loop again.
        if (ended < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
        bool stopped = stop && stop->load();
        bool timedOut = !stopped && PastLimit(timeLimit, start);
        if (stopped || timedOut) {
            // SIGKILL cannot be caught; reaping afterwards collects the child, whose status then
            // says Exited false with the signal number of SIGKILL.
            kill(pid, SIGKILL);
            TExitStatus out = StatusOf(reap());
            out.Stopped = stopped;
            out.TimedOut = timedOut;
            return out;
        }
        WaitAWhile(pid, pidfd, NextWait(timeLimit, start));
    }
}

// Linux's /proc link to the running executable; any error gives an empty path.
std::filesystem::path RunningExecutablePath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

#endif

std::optional<std::filesystem::path> FindOnSearchPath(std::string_view fileName) {
#ifdef _WIN32
    const wchar_t* wideValue = _wgetenv(L"PATH");
    if (!wideValue) return std::nullopt;
    std::string value = Utf8FromPath(std::filesystem::path(wideValue));
    const char separator = ';';
#else
    const char* rawValue = std::getenv("PATH");
    if (!rawValue) return std::nullopt;
    std::string value = rawValue;
    const char separator = ':';
#endif
    size_t start = 0;
    for (;;) {
        size_t end = value.find(separator, start);
        // For the last entry end is npos, which as a length takes the rest. Example: "/a::/b"
        // yields "/a", "" (which becomes "."), then "/b".
        std::string_view folder =
            std::string_view(value).substr(start, end == std::string::npos ? end : end - start);
#ifndef _WIN32
        if (folder.empty()) folder = "."; // an empty entry names the current folder
#endif
        // Only Windows gets here with an empty entry, and skips it.
        if (!folder.empty()) {
            auto candidate = PathFromUtf8(folder) / PathFromUtf8(fileName);
            std::error_code ec;
            // The error_code form makes an unreadable entry count as not found instead of
            // throwing.
            if (std::filesystem::is_regular_file(candidate, ec)) {
#ifdef _WIN32
                return candidate;
#else
                // The file must be executable by this user, not just present.
                if (access(candidate.c_str(), X_OK) == 0) return candidate;
#endif
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace platform
