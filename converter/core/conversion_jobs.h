#pragma once
// TConversionJobs: several converters that convert the files of one category folder side by
// side, each on a thread of its own (porteval-cli --jobs N, and the window).
//
// A job is a TConverter of its own: its own workspaces and clipboard, its own Super2xSaI starter
// with its own exchange folder (made with the jobs and removed with them), and a view that shows
// nothing. The run's own converter keeps what the user sees: the thread that calls Convert (the
// worker's) hears when a file starts and when it is done, with the progress units its steps
// took, and shows that itself.
//
// Files start in list order, each on the next free job. Once a file has failed, or the stop
// request is set, no further file starts; the files already started are finished (a running
// tool is ended at once by the stop request) and reported as usual. The failure Convert gives
// back is that of the first failed file in list order.

#include "converter/core/converter.h"
#include "converter/core/exchange_folder.h"
#include "converter/core/run_settings.h"
#include "converter/core/tool_runner.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace conversion {

// The jobs a run uses by default: one per processor core (at least 1).
int32_t DefaultJobCount();

// One source file of the folder being converted.
struct TJobFile {
    std::filesystem::path Path; // folder and name
    std::string Entry;          // the name as the file list gives it (UTF-8)
};

class TConversionJobs {
public:
    // `count` jobs (at least 1) whose converters take `settings` and the tool, time limit and
    // stop request of `tool`. With the filter Super2xSaI each job makes its exchange folder;
    // throws TConversionError when one cannot be made.
    TConversionJobs(int32_t count, const TRunSettings& settings, const TToolRunner& tool);
    ~TConversionJobs();
    TConversionJobs(const TConversionJobs&) = delete;
    TConversionJobs& operator=(const TConversionJobs&) = delete;

    int32_t Count() const { return static_cast<int32_t>(jobs_.size()); }

    // The picture work of one file on a job's converter, its progress steps included.
    using TWork = std::function<void(TConverter& form, const TJobFile& file)>;
    // Called on the thread that called Convert: file `index` has started; file `index` is done,
    // its steps having taken `units` progress units.
    using TStarted = std::function<void(size_t index)>;
    using TFinished = std::function<void(size_t index, int32_t units)>;

    struct TOutcome {
        // The first failed file in list order, and what it threw.
        std::optional<size_t> FailedFile;
        std::exception_ptr Failure;
        // A file was ended by the stop request (TFailureKind::Interrupted) and none failed.
        bool Interrupted = false;
    };

    // Converts `files` with `work`, at most Count() at a time, and returns when every file that
    // started has ended. `started` and `finished` run on the calling thread, in the order the
    // events happened; an exception they throw stops the files from starting and comes out of
    // Convert once the files in progress have ended.
    TOutcome Convert(const std::vector<TJobFile>& files, const TWork& work,
                     const TStarted& started, const TFinished& finished);

private:
    struct TJob;
    std::vector<std::unique_ptr<TJob>> jobs_;
    const std::atomic<bool>* stop_ = nullptr;
};

} // namespace conversion
