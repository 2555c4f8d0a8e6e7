#pragma once
// TConversionWorker: the control flow of a conversion run (the body of the worker thread
// `classeConv`): which folder is open, which file is next, when to stop.
//
// Execute() is the body. It hands every step (PrepareRun, OpenNextFolder, SelectFile, the four
// Convert... steps, FinishRun) to the dispatcher, which runs it on the converter's thread and
// waits; between steps it reads only its own fields, the number of files of the open folder and
// the stop request. The window runs Execute() on a thread of its own (named WorkerThreadName);
// porteval-cli runs it in place with a TDirectDispatcher.
//
// A step that throws ends the run at once: no further file is converted and files already
// written stay. The worker then hands over one last step that restores the view as FinishRun
// does and reports the failure (TConversionView::RunEnded, then ReportFailure); Failure() keeps
// it. A run whose settings are refused (RefusalReason), or whose sources would give the same
// output twice, fails in PrepareRun that way, before anything is written. A step ended by the
// stop request (TRunInterrupted: the tool was ended) ends the run as stopped, without failure.
//
// With the filter Super2xSaI the run owns a private exchange folder for the tool
// (TExchangeFolder), made in PrepareRun and removed when the run ends, however it ends.

#include "converter/core/categories.h"
#include "converter/core/converter.h"
#include "converter/core/errors.h"
#include "converter/core/exchange_folder.h"
#include "converter/core/run_settings.h"
#include "converter/core/step_dispatcher.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace conversion {

// The worker thread's name for debuggers.
inline constexpr std::string_view WorkerThreadName = "ConversionRM2RMXP";

class TConversionWorker {
public:
    // `form` and `dispatcher` must outlive the worker. `settings` is the snapshot of the
    // window's choices that PrepareRun hands to the converter.
    TConversionWorker(TConverter& form, TStepDispatcher& dispatcher, TRunSettings settings);

    // The body: runs the whole conversion and returns when it has ended, finished, stopped or
    // failed. Never throws.
    void Execute();

    // The stop request: the body stops after the file in progress, then runs FinishRun. Safe to
    // call from any thread (and from a signal handler).
    void RequestStop() { stopRequest_.store(true); }
    bool StopRequested() const { return stopRequest_.load(); }

    // The failure that ended the run, if one did.
    const std::optional<TConversionFailure>& Failure() const { return failure_; }

    // --- the steps (run on the converter's thread) -------------------------------------------
    void PrepareRun();
    void OpenNextFolder();
    void SelectFile();
    void ConvertCharSetFile();
    void ConvertChipSetFile();
    void ConvertOtherFileWithoutTransp();
    void ConvertOtherFileWithTransp();
    void FinishRun();

    // --- the worker's fields ------------------------------------------------------------------
    int32_t Filter = FilterNone;
    int32_t FolderIndex = 0;
    int32_t FolderCount = 0;
    int32_t FileIndex = 0;
    std::array<std::string, CategoryCount> Folders;
    std::string TotalText;
    bool FolderPresent = false;

private:
    // The folder opened last (slot FolderIndex - 1).
    const std::string& CurrentFolder() const { return Folders[FolderIndex - 1]; }
    // Loops over the files of the open folder, handing over `steps` for each.
    template <typename... Steps> void ConvertFolderFiles(Steps... steps);
    void ConvertOtherFile(std::string_view tag, bool withTransp);
    // After a failure or a stop inside a step: the view restored as FinishRun leaves it, then
    // the report of the failure, if any.
    void AbortRun();
    // Throws TConversionError naming two sources of one folder whose outputs would collide.
    void CheckOutputCollisions();

    TConverter& form_;
    TStepDispatcher& dispatcher_;
    TRunSettings settings_;
    // The source file of the step in progress, for the failure report.
    std::filesystem::path currentFile_;
    std::atomic<bool> stopRequest_{false};
    std::optional<TConversionFailure> failure_;
    // The tool's exchange folder for this run (Super2xSaI only).
    std::unique_ptr<TExchangeFolder> exchange_;
};

} // namespace conversion
