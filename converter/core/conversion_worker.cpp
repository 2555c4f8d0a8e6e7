/*
 * Drives a whole conversion run from a worker thread, handing each step that touches the converter
 * or the file list to the dispatcher, which runs it on the converter's thread. Execute prepares
 * the run, then opens the ticked folders one by one. It converts each folder's files either one
 * file at a time, as a dispatched sequence of steps, or through TConversionJobs when there is more
 * than one job and more than one file. The stop request ends the loop, and OpenNextFolder sets it
 * itself after the last folder. An exception becomes a failure report, or a silent end for a stop,
 * and AbortRun restores the converter; the jobs and the exchange folder are dropped last.
 */
#include "converter/core/conversion_worker.h"

#include "converter/core/file_listing.h"
#include "converter/core/paths.h"

#include <exception>
#include <string>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace conversion {

namespace {

// Files of one size follow each other, and each needs its pictures anew: the memory a file frees
// is kept for the next one (glibc would otherwise give large blocks back to the system at once
// and fault them in again, which costs about a tenth of a run with the filter None).
void KeepFreedMemory() {
#ifdef __GLIBC__
    // Blocks under 32 MiB are taken from the heap rather than mapped on their own, and the heap is
    // only trimmed once 256 MiB lie free at its top. Both settings hold for the whole process.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// What the exception being handled says about the run: the failure to report, or nothing when
// the run was stopped (kind Interrupted).
std::optional<TConversionFailure> FailureOfCurrentException(const std::filesystem::path& file) {
    TConversionFailure failure;
    failure.File = file;
    try {
        // Rethrows the exception being handled so that its type can be examined, so this may only
        // be called from inside a catch handler.
        throw;
    } catch (const TConversionError& e) {
        // A stop gives no failure; any other TConversionError keeps its message and the outputs it
        // lists, other exceptions only their message.
        if (e.Kind() == TFailureKind::Interrupted) return std::nullopt;
        failure.Reason = e.what();
        failure.ExistingOutputs = e.ExistingOutputs();
    } catch (const std::exception& e) {
        failure.Reason = e.what();
    } catch (...) {
        failure.Reason = "Unknown error";
    }
    return failure;
}

} // namespace

TConversionWorker::TConversionWorker(TConverter& form, TStepDispatcher& dispatcher,
                                     TRunSettings settings)
    : form_(form), dispatcher_(dispatcher), settings_(std::move(settings)) {}

// For each file the comma fold dispatches the steps left to right (SelectFile before
// ConvertCharSetFile), each as a hand-over of its own. The stop request is looked at only after a
// file's last step.
template <typename... Steps> void TConversionWorker::ConvertFolderFiles(Steps... steps) {
    // The number of files is read afresh before each file.
    for (FileIndex = 0; static_cast<size_t>(FileIndex) < liste_.Count(); ++FileIndex) {
        (dispatcher_.Dispatch([this, steps] { (this->*steps)(); }), ...);
        if (StopRequested()) break;
    }
}

void TConversionWorker::Execute() {
    KeepFreedMemory();
    try {
        dispatcher_.Dispatch([this] { PrepareRun(); });
        // Set after PrepareRun has filled Folders; OpenNextFolder reads and advances it.
        FolderIndex = 0;
        while (!StopRequested()) {
            dispatcher_.Dispatch([this] { OpenNextFolder(); });
            if (StopRequested()) break;
            // A ticked folder missing from the project is passed over, as is a name not found in
            // the category table.
            if (!FolderPresent) continue;
            const std::string& folder = CurrentFolder();
            auto index = CategoryIndex(folder);
            if (!index) continue;
            const TCategoryGroup group = Categories[*index].Group;
            // Jobs are used only with more than one job and more than one file; a folder of a
            // single file takes the sequential way.
            if (jobCount_ > 1 && liste_.Count() > 1) {
                ConvertFolderWithJobs(group);
                continue;
            }
            switch (group) {
            case TCategoryGroup::Charset:
                ConvertFolderFiles(&TConversionWorker::SelectFile,
                                   &TConversionWorker::ConvertCharSetFile);
                break;
            case TCategoryGroup::Chipset:
                ConvertFolderFiles(&TConversionWorker::SelectFile,
                                   &TConversionWorker::ConvertChipSetFile);
                break;
            case TCategoryGroup::OthersWithoutTransp:
                ConvertFolderFiles(&TConversionWorker::ConvertOtherFileWithoutTransp);
                break;
            case TCategoryGroup::OthersWithTransp:
                ConvertFolderFiles(&TConversionWorker::ConvertOtherFileWithTransp);
                break;
            }
        }
        // Reached only when the loop ended by the stop request without an exception.
        dispatcher_.Dispatch([this] { FinishRun(); });
    } catch (...) {
        // A failure is kept for the report; a stop inside a file ends the run as stopped, with
        // nothing to report.
        failure_ = FailureOfCurrentException(currentFile_);
        try {
            dispatcher_.Dispatch([this] { AbortRun(); });
        } catch (...) {
            // Nothing more can be shown; Failure() still tells what happened.
        }
    }
    // However the run ended (even when the last hand-over could not run), the exchange folders
    // go; no step runs any more, so nothing uses them.
    jobs_.reset();
    exchange_.reset();
}

void TConversionWorker::PrepareRun() {
    currentFile_.clear();
    // A refused setting ends the run before the converter takes the settings.
    if (auto reason = RefusalReason(settings_)) throw TConversionError(*reason);
    form_.BeginRun(settings_);
    // From here on the converter holds the run's settings.
    const TRunSettings& settings = form_.Settings();
    // Nothing is written before both checks have passed.
    form_.Output().CheckCollisions(settings);
    form_.Output().CheckExistingOutputs(settings);
    // Jobs made later copy this pointer through Conv(), so a single request stops them all.
    form_.Conv().StopRequest = &stopRequest_;
    if (settings.Filter == TFilter::Super2xSaI) {
        exchange_ = std::make_unique<TExchangeFolder>();
        form_.UseExchangeFolder(exchange_.get());
    }

    // Folders receives the ticked names in table order, so the run follows the order of
    // Categories.
    FolderCount = 0;
    for (int32_t i = 0; i < CategoryCount; ++i)
        if (settings.Ticked[i]) Folders[FolderCount++] = std::string(Categories[i].Name);

    // total sums the files of every ticked folder that exists; a missing folder adds nothing.
    // liste_ is left on the last such folder, and OpenNextFolder sets it again.
    int64_t total = 0;
    for (int32_t i = 0; i < FolderCount; ++i) {
        if (auto folder = FindSubfolder(settings.ProjectFolder, Folders[i])) {
            liste_.SetFolder(*folder);
            total += static_cast<int64_t>(liste_.Count());
        }
    }
    form_.StartRunProgress(total);
}

void TConversionWorker::OpenNextFolder() {
    form_.ResetFolderProgress();
    // Past the last folder, the stop request ends Execute's loop; the folder progress has already
    // been reset.
    if (FolderIndex >= FolderCount) {
        RequestStop();
        return;
    }
    currentFile_.clear();
    if (auto folder = FindSubfolder(form_.Settings().ProjectFolder, Folders[FolderIndex])) {
        liste_.SetFolder(*folder);
        form_.StartFolderProgress(liste_.Count());
        FolderPresent = true;
    } else {
        FolderPresent = false;
    }
    // Advanced whether or not the folder exists, so a missing folder is skipped.
    ++FolderIndex;
}

void TConversionWorker::SelectFile() {
    liste_.Select(static_cast<size_t>(FileIndex));
    currentFile_ = liste_.FileName();
    form_.View().FileStarted(CurrentFolder(), currentFile_);
    // One progress unit marks the selection; ConvertPicture adds the rest.
    form_.ProgressStep();
}

// Called without a worker, so the jobs run it on their own converters. Progress units per group:
// none for the chipset, 2 for the charset (after loading and after BeginFile), 6 for the others (1
// after loading and 5 after the status text).
void TConversionWorker::ConvertPicture(TConverter& form, TCategoryGroup group,
                                       const std::string& folderName,
                                       const std::filesystem::path& file,
                                       const std::string& entry) {
    switch (group) {
    case TCategoryGroup::Charset:
        form.LoadSource(file);
        form.ProgressStep();
        form.BeginFile(entry);
        form.ProgressStep();
        form.Magnify(group);
        form.SeparateCharacters(entry);
        form.SaveResult(TWorkspaceId::IE2, folderName, true);
        break;
    case TCategoryGroup::Chipset:
        form.LoadSource(file);
        form.BeginFile(entry);
        form.Magnify(group);
        form.CreateAutoTiles(entry);
        if (form.Settings().Filter == TFilter::None) {
            form.ReassembleChipsetPlain();
        } else if (form.Settings().Filter == TFilter::Super2xSaI) {
            form.ReassembleChipsetSuper2xSaI();
            if (form.Settings().CorrectTransparency)
                form.CorrectAntialiasing(TCategoryGroup::Chipset, TWorkspaceId::IE2);
            form.RedefineTransparency();
        }
        form.SaveResult(TWorkspaceId::IE2, folderName, false);
        break;
    case TCategoryGroup::OthersWithoutTransp:
    case TCategoryGroup::OthersWithTransp: {
        const bool withTransp = group == TCategoryGroup::OthersWithTransp;
        form.LoadSource(file);
        form.ProgressStep();
        const std::string baseName = form.BeginFile(entry);
        // Shows text such as "Current Panorama : sky", built from the base name that BeginFile
        // returns.
        form.View().SetStatusText(spFile, "Current " + folderName + " : " + baseName);
        form.View().SetStatusText(spActivity, "Conversion...");
        form.View().RepaintStatusBar();
        form.ProgressStep(5);
        form.Magnify(group);
        // Only Super2xSaI has an extra enlarging step; with another filter the IE workspace is
        // saved right after Magnify.
        if (form.Settings().Filter == TFilter::Super2xSaI) {
            if (withTransp)
                form.EnlargeOthersWithTransp();
            else
                form.EnlargeOthersWithoutTransp();
        }
        form.SaveResult(TWorkspaceId::IE, folderName, false);
        break;
    }
    }
}

void TConversionWorker::ConvertCharSetFile() {
    ConvertPicture(form_, TCategoryGroup::Charset, CurrentFolder(), liste_.FileName(),
                   Utf8FromPath(liste_.Entry(static_cast<size_t>(FileIndex))));
}

void TConversionWorker::ConvertChipSetFile() {
    ConvertPicture(form_, TCategoryGroup::Chipset, CurrentFolder(), liste_.FileName(),
                   Utf8FromPath(liste_.Entry(static_cast<size_t>(FileIndex))));
}

void TConversionWorker::ConvertOtherFile(TCategoryGroup group) {
    // Unlike the charset and chipset files, selection and conversion here are one dispatched step.
    liste_.Select(static_cast<size_t>(FileIndex));
    currentFile_ = liste_.FileName();
    form_.View().FileStarted(CurrentFolder(), currentFile_);
    form_.ProgressStep();
    ConvertPicture(form_, group, CurrentFolder(), liste_.FileName(),
                   Utf8FromPath(liste_.Entry(static_cast<size_t>(FileIndex))));
}

void TConversionWorker::ConvertOtherFileWithoutTransp() {
    ConvertOtherFile(TCategoryGroup::OthersWithoutTransp);
}

void TConversionWorker::ConvertOtherFileWithTransp() {
    ConvertOtherFile(TCategoryGroup::OthersWithTransp);
}

void TConversionWorker::ConvertFolderWithJobs(TCategoryGroup group) {
    const std::string folder = CurrentFolder();
    std::vector<TJobFile> files;
    // The file list is read on the converter's thread; each file keeps its full path and its UTF-8
    // entry.
    dispatcher_.Dispatch([&] {
        for (size_t i = 0; i < liste_.Count(); ++i)
            files.push_back({liste_.Folder() / liste_.Entry(i),
                             Utf8FromPath(liste_.Entry(i))});
    });
    // Made once per run, at the first folder that uses jobs, with their exchange folders; Execute
    // drops them when the run ends.
    if (!jobs_)
        jobs_ = std::make_unique<TConversionJobs>(jobCount_, form_.Settings(), form_.Conv());
    const auto outcome = jobs_->Convert(
        files,
        [group, &folder](TConverter& job, const TJobFile& file) {
            job.ProgressStep(); // the file's selection
            ConvertPicture(job, group, folder, file.Path, file.Entry);
        },
        [&](size_t index) {
            // Does on the converter's thread what SelectFile does in a sequential run, with the
            // entry's last 4 characters dropped for the status text.
            dispatcher_.Dispatch([&] {
                liste_.Select(index);
                currentFile_ = files[index].Path;
                form_.View().FileStarted(folder, currentFile_);
                form_.View().SetStatusText(
                    spFile, "Current " + folder + " : " + DropLastCharacters(files[index].Entry, 4));
                form_.View().SetStatusText(spActivity, "Conversion...");
                form_.View().RepaintStatusBar();
            });
        },
        [&](size_t, int32_t units) {
            // The file's units at once, when the whole file is done.
            dispatcher_.Dispatch([&] {
                // The run's meter grows by the units the job counted, in one step, and the file
                // counts as done.
                form_.ProgressStep(units);
                form_.CountFileDone();
            });
        });
    if (outcome.Failure) {
        // The file reported is the first failed one in list order, not the last one selected.
        currentFile_ = files[*outcome.FailedFile].Path;
        std::rethrow_exception(outcome.Failure);
    }
    // Thrown so that Execute leaves its loop through its catch handler.
    if (outcome.Interrupted) throw TRunInterrupted("The run was stopped");
}

void TConversionWorker::FinishRun() {
    form_.EndRun();
}

void TConversionWorker::AbortRun() {
    FinishRun();
    // Leave the workspaces as a normal end of file leaves them, for the next run.
    form_.BlankWorkspaces();
    // A stopped run reports nothing, since failure_ is empty then.
    if (failure_) form_.View().ReportFailure(*failure_);
}

} // namespace conversion
