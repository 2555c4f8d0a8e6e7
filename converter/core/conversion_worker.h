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
// it. A run whose settings are refused (RefusalReason), whose sources would give the same
// output twice, or whose outputs exist already in an RPG Maker XP project that may not be
// written over (TOutputPlan), fails in PrepareRun that way, before anything is written. A step
// ended by the stop request (a TConversionError of kind Interrupted: the tool was ended) ends
// the run as stopped, without failure.
//
// With the filter Super2xSaI the run owns a private exchange folder for the tool
// (TExchangeFolder), made in PrepareRun and removed when the run ends, however it ends.
//
// With more than one job (SetJobs), the files of a folder are converted side by side by the
// converters of TConversionJobs (each with its own exchange folder), and the run's converter
// shows each file when it starts and when it is done (whole files on the meters); a failure is
// that of the first failed file in list order, and no file starts after it. One job converts
// the files one after the other, each step handed over as described above.

#include "converter/core/categories.h"
#include "converter/core/conversion_jobs.h"
#include "converter/core/converter.h"
#include "converter/core/errors.h"
#include "converter/core/exchange_folder.h"
#include "converter/core/file_listing.h"
#include "converter/core/run_settings.h"
#include "converter/core/step_dispatcher.h"

#include <algorithm>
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

    // How many files of a folder may be converted at once (1 by default: one after the other).
    // Set before Execute.
    void SetJobs(int32_t count) { jobCount_ = std::max(count, 1); }
    int32_t Jobs() const { return jobCount_; }

    // The picture work of one file of a category group once it is selected: loads `file`
    // (named `entry` in its folder `folderName`), converts it by the group's steps and saves
    // the results through `form`, with the progress steps of those steps.
    static void ConvertPicture(TConverter& form, TCategoryGroup group,
                               const std::string& folderName, const std::filesystem::path& file,
                               const std::string& entry);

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
    int32_t FolderIndex = 0;
    int32_t FolderCount = 0;
    int32_t FileIndex = 0;
    std::array<std::string, CategoryCount> Folders;
    bool FolderPresent = false;

private:
    // The folder opened last (slot FolderIndex - 1).
    const std::string& CurrentFolder() const { return Folders[FolderIndex - 1]; }
    // Loops over the files of the open folder, handing over `steps` for each.
    template <typename... Steps> void ConvertFolderFiles(Steps... steps);
    // The files of the open folder on the jobs, side by side.
    void ConvertFolderWithJobs(TCategoryGroup group);
    void ConvertOtherFile(TCategoryGroup group);
    // After a failure or a stop inside a step: the view restored as FinishRun leaves it, then
    // the report of the failure, if any.
    void AbortRun();

    TConverter& form_;
    TStepDispatcher& dispatcher_;
    // `Rep` and `Liste`: the open folder and its picture files.
    TFileList liste_;
    // The window's choices as given, until PrepareRun hands them to the converter, which holds
    // them for the run.
    TRunSettings settings_;
    // The source file of the step in progress, for the failure report.
    std::filesystem::path currentFile_;
    std::atomic<bool> stopRequest_{false};
    std::optional<TConversionFailure> failure_;
    // The tool's exchange folder for this run (Super2xSaI only).
    std::unique_ptr<TExchangeFolder> exchange_;
    int32_t jobCount_ = 1;
    // The jobs, made for the first folder converted side by side.
    std::unique_ptr<TConversionJobs> jobs_;
};

} // namespace conversion
