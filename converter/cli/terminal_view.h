#pragma once
// The conversion's view on a terminal: a progress bar with the total percentage and the current
// file when the output is a terminal, one plain line per file otherwise. Failures go to stderr.

#include "converter/core/conversion_view.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace porteval_cli {

class TTerminalView : public conversion::TConversionView {
public:
    // `out` receives the progress; `bar` draws it as a bar redrawn in place.
    TTerminalView(std::FILE* out, bool bar) : out_(out), bar_(bar) {}

    void SetStatusText(conversion::TStatusPanel, const std::string&) override {}
    void RepaintStatusBar() override {}
    void SetTotalLabel(const std::string&) override {}
    void RepaintTotalLabel() override {}
    void SetApplicationTitle(const std::string&) override {}
    void MetersChanged(const conversion::TProgressMeter& pb1,
                       const conversion::TProgressMeter& pb2) override;
    void FileStarted(const std::string& folderName, const std::filesystem::path& file) override;
    void RunEnded() override;
    void ReportFailure(const conversion::TConversionFailure& failure) override;

    int32_t FilesStarted() const { return filesStarted_; }

private:
    void DrawBar();
    // Ends the bar's line so that the next output starts on a line of its own.
    void EndBarLine();

    std::FILE* out_;
    bool bar_;
    int32_t percent_ = 0;
    int32_t filesStarted_ = 0;
    std::string currentFile_;
    bool barDrawn_ = false;
};

// Columns of the terminal on `stream`; 80 when unknown.
int32_t TerminalWidth(std::FILE* stream);
// True when `stream` is a terminal.
bool IsTerminal(std::FILE* stream);

} // namespace porteval_cli
