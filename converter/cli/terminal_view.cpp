/*
 * Turns the conversion's progress reports into terminal output. Each report updates a stored
 * percentage, a count of started files and the current file name. When the stream is a terminal,
 * one bar line is redrawn in place with a carriage return and an erase-to-end escape; otherwise
 * one plain line is appended per file. `barDrawn_` records that the cursor sits on an unfinished
 * bar line, so the end of the run and every failure message first end that line.
 */
#include "converter/cli/terminal_view.h"

#include "converter/core/paths.h"

#include <algorithm>

#ifdef _WIN32
#include <io.h>
#include "platform/windows_api.h"
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace porteval_cli {

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

int32_t TerminalWidth(std::FILE* stream) {
#ifdef _WIN32
    (void)stream;
    CONSOLE_SCREEN_BUFFER_INFO info;
    // Here the width is that of the visible window of the standard output console, not of
    // `stream`.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    // A column count of 0 is treated like a failed query, so the width falls back to 80.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 80;
}

void TTerminalView::MetersChanged(const conversion::TProgressMeter&,
                                  const conversion::TProgressMeter& pb2) {
    int32_t percent = pb2.Percent();
    if (percent == percent_) return;
    // The end of a run puts the meters back to 0; the bar keeps showing where it got to.
    const bool forward = percent > percent_;
    percent_ = percent;
    // No bar is drawn before the first file, so it never shows an empty file name.
    if (bar_ && forward && filesStarted_ > 0) DrawBar();
}

void TTerminalView::FileStarted(const std::string& folderName, const std::filesystem::path& file) {
    ++filesStarted_;
    currentFile_ = folderName + "/" + conversion::Utf8FromPath(file.filename());
    if (bar_) {
        DrawBar();
    } else {
        std::fprintf(out_, "%3d%% %s\n", percent_, currentFile_.c_str());
        std::fflush(out_);
    }
}

void TTerminalView::DrawBar() {
    const int32_t width = TerminalWidth(out_);
    // "[####......] 100% " then the file, cut to the line.
    const int32_t barWidth = std::clamp(width / 3, 10, 40);
    // Example: a width of 100 gives a bar of 33 cells, and at 50% 16 of them are filled.
    const int32_t filled = barWidth * percent_ / 100;
    std::string line = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "] ";
    std::string percent = std::to_string(percent_) + "%";
    line += std::string(4 - std::min<size_t>(4, percent.size()), ' ') + percent + " ";
    std::string file = currentFile_;
    const size_t room = width > static_cast<int32_t>(line.size()) + 1
                            ? static_cast<size_t>(width) - line.size() - 1
                            : 0;
    if (file.size() > room) {
        // Keep the end of the name, which tells files apart; never cut a UTF-8 sequence.
        size_t cut = file.size() - room + (room > 3 ? 3 : 0);
        while (cut < file.size() && (static_cast<unsigned char>(file[cut]) & 0xC0) == 0x80)
            ++cut;
        file = (room > 3 ? "..." : "") + file.substr(cut);
    }
    line += file;
    // The carriage return goes back to the start of the line, and the escape erases what is left
    // of a longer earlier line.
    std::fprintf(out_, "\r%s\033[K", line.c_str());
    std::fflush(out_);
    barDrawn_ = true;
}

void TTerminalView::EndBarLine() {
    if (barDrawn_) {
        std::fprintf(out_, "\n");
        std::fflush(out_);
        barDrawn_ = false;
    }
}

void TTerminalView::RunEnded() {
    EndBarLine();
}

void TTerminalView::ReportFailure(const conversion::TConversionFailure& failure) {
    EndBarLine();
    std::fprintf(stderr, "porteval-cli: %s\n", failure.Message().c_str());
    std::fflush(stderr);
}

} // namespace porteval_cli
