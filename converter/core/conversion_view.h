#pragma once
// TConversionView: what a conversion run shows, and nothing else. The window adapts it to its
// widgets; porteval-cli to a terminal. The core calls it only from inside steps, that is on the
// thread that owns the TConverter (the window's thread in the window), never from the worker.
//
// Every text is UTF-8 and is to be shown exactly as given. A run only shows; it never asks.

#include "converter/core/errors.h"
#include "converter/core/progress_meter.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace conversion {

enum TStatusPanel : int32_t {
    spFile = 0,     // what is being converted: "Ready", "Current Panorama : sky", ...
    spActivity = 1, // the current activity: "Magnification...", "Saving...", ...
};

class TConversionView {
public:
    virtual ~TConversionView() = default;

    // Status bar `SB`: the text of a panel. Inside a step the caller's thread is busy, so a
    // text change is followed by RepaintStatusBar where it must be seen at once.
    virtual void SetStatusText(TStatusPanel panel, const std::string& text) = 0;
    virtual void RepaintStatusBar() = 0;

    // The label `LblAvTotal` ("Total progress : 3/12 files done") and its immediate repaint.
    virtual void SetTotalLabel(const std::string& text) = 0;
    virtual void RepaintTotalLabel() = 0;

    // The application title (the taskbar entry; not the window caption): "Porteval" or
    // "37% converted".
    virtual void SetApplicationTitle(const std::string& text) = 0;

    // `PB1` or `PB2` changed (maximum, value or both); the view mirrors them.
    virtual void MetersChanged(const TProgressMeter& pb1, const TProgressMeter& pb2) = 0;

    // A file of a folder is about to be converted (after it was selected in the file list).
    // The window needs nothing here; the terminal shows the current file with it.
    virtual void FileStarted(const std::string& folderName, const std::filesystem::path& file) {
        (void)folderName;
        (void)file;
    }

    // The run has ended (FinishRun, or the end of a failed run): enable the controls that Start
    // disabled (Start, Quit, Read me, the filter, both folder fields, the options button) and
    // repaint the filter group. The options stay folded away.
    virtual void RunEnded() = 0;

    // A failure ended the run. Called after RunEnded, with the window state already restored.
    virtual void ReportFailure(const TConversionFailure& failure) = 0;
};

} // namespace conversion
