/*
 * Runs the picture work of one folder's files on several TConverter jobs at once, each job on a
 * thread of its own. The constructor builds every job up front with the run's settings and tool.
 * Convert then starts one thread per job, up to the number of files. The threads claim the next
 * file index under one mutex and queue a started event and a done event for each file. The calling
 * thread drains that queue, turning the events into the started and finished callbacks and into
 * the outcome, and joins every thread before it returns or rethrows.
 */
#include "converter/core/conversion_jobs.h"

#include "converter/core/errors.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace conversion {

namespace {

// What a job's converter would show: nothing. The run's converter shows the files' progress.
class TSilentView : public TConversionView {
public:
    // Every override drops what it is given, so a job's steps show nothing.
    void SetStatusText(TStatusPanel, const std::string&) override {}
    void RepaintStatusBar() override {}
    void SetTotalLabel(const std::string&) override {}
    void RepaintTotalLabel() override {}
    void SetApplicationTitle(const std::string&) override {}
    void MetersChanged(const TProgressMeter&, const TProgressMeter&) override {}
    void RunEnded() override {}
    void ReportFailure(const TConversionFailure&) override {}
};

} // namespace

// hardware_concurrency may report 0 when it cannot tell, which gives 1 job; the result is also
// capped at 64, so a 128-core machine gets 64 jobs.
int32_t DefaultJobCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int32_t>(std::min(cores, 64u));
}

// View is declared before Form, so it is constructed before the converter that is given it.
// Exchange is only set with the filter Super2xSaI.
struct TConversionJobs::TJob {
    TSilentView View;
    TConverter Form{View};
    std::unique_ptr<TExchangeFolder> Exchange;
    std::thread Thread;
};

// A count of 0 or less still makes one job. Every job's converter gets the same stop request
// pointer, which is also kept in stop_ so that the threads stop claiming files.
TConversionJobs::TConversionJobs(int32_t count, const TRunSettings& settings,
                                 const TToolRunner& tool)
    : stop_(tool.StopRequest) {
    for (int32_t i = 0; i < std::max(count, 1); ++i) {
        auto job = std::make_unique<TJob>();
        job->Form.UseSettings(settings);
        job->Form.Conv().ToolPath = tool.ToolPath;
        job->Form.Conv().TimeLimit = tool.TimeLimit;
        job->Form.Conv().StopRequest = tool.StopRequest;
        if (settings.Filter == TFilter::Super2xSaI) {
            job->Exchange = std::make_unique<TExchangeFolder>();
            job->Form.UseExchangeFolder(job->Exchange.get());
        }
        jobs_.push_back(std::move(job));
    }
}

TConversionJobs::~TConversionJobs() {
    // Convert joins its threads before it returns; this is only a guard.
    for (auto& job : jobs_)
        if (job->Thread.joinable()) job->Thread.join();
}

TConversionJobs::TOutcome TConversionJobs::Convert(const std::vector<TJobFile>& files,
                                                   const TWork& work, const TStarted& started,
                                                   const TFinished& finished) {
    struct TEvent {
        size_t Index;
        bool Done;      // false: started
        int32_t Units;  // done: the progress units of the file's steps
        bool Interrupted;
        std::exception_ptr Failure;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TEvent> events;
    // events, next, halt and running are only touched under mutex. running counts the threads
    // still inside body, so the drain loop knows when no more events can come.
    size_t next = 0;
    bool halt = false; // no further file starts
    size_t running = 0;

    auto body = [&](TJob& job) {
        for (;;) {
            size_t index;
            {
                std::lock_guard lock(mutex);
                // Indexes are claimed in increasing order, so files start in list order. A thread
                // leaves once a file failed or was stopped, once the list is used up, or once the
                // stop request is set.
                if (halt || next >= files.size() || (stop_ && stop_->load())) break;
                index = next++;
                events.push_back({index, false, 0, false, nullptr});
            }
            changed.notify_all();
            // The job's meters only count the units of this file.
            job.Form.StartCountingUnits();
            TEvent done{index, true, 0, false, nullptr};
            try {
                work(job.Form, files[index]);
            } catch (const TConversionError& e) {
                // A stop inside the work is not a failure: it only marks the event, so the outcome
                // can tell a stopped run from a failed one.
                if (e.Kind() == TFailureKind::Interrupted)
                    done.Interrupted = true;
                else
                    done.Failure = std::current_exception();
            } catch (...) {
                done.Failure = std::current_exception();
            }
            // Units are read even for a failed or stopped file, but the drain loop only passes
            // them on for a finished one.
            done.Units = job.Form.UnitsCounted();
            if (done.Failure || done.Interrupted) {
                // As after a failed step of a sequential run: nothing of this file stays.
                job.Form.BlankWorkspaces();
            }
            {
                std::lock_guard lock(mutex);
                // Set under the same lock as the queue, so once this event is queued no thread
                // claims another file.
                if (done.Failure || done.Interrupted) halt = true;
                events.push_back(std::move(done));
            }
            changed.notify_all();
        }
        {
            std::lock_guard lock(mutex);
            // Leaving is announced so that the drain loop can end once every thread is out and the
            // queue is empty.
            --running;
        }
        changed.notify_all();
    };

    TOutcome outcome;
    std::exception_ptr callbackError;
    // One thread per job, but never more than the files: 8 jobs and 3 files start 3 threads.
    const size_t count = std::min(jobs_.size(), files.size());
    try {
        for (size_t j = 0; j < count; ++j) {
            {
                std::lock_guard lock(mutex);
                // Counted before the thread exists and taken back if std::thread throws, so
                // running matches the threads that entered or will enter body.
                ++running;
            }
            try {
                jobs_[j]->Thread = std::thread(body, std::ref(*jobs_[j]));
            } catch (...) {
                std::lock_guard lock(mutex);
                --running;
                throw;
            }
        }
        for (;;) {
            std::unique_lock lock(mutex);
            // Callbacks run with the lock released, so a slow callback does not hold up the
            // threads claiming and finishing files.
            changed.wait(lock, [&] { return !events.empty() || running == 0; });
            // An empty queue here means running is 0: every thread has ended and has queued all
            // its events.
            if (events.empty()) break;
            TEvent event = std::move(events.front());
            events.pop_front();
            lock.unlock();
            if (!event.Done) {
                started(event.Index);
            } else if (event.Failure) {
                // Failures may arrive out of list order; the lowest index wins, so if file 4 fails
                // and then file 2, file 2 is reported.
                if (!outcome.FailedFile || event.Index < *outcome.FailedFile) {
                    outcome.FailedFile = event.Index;
                    outcome.Failure = event.Failure;
                }
            } else if (event.Interrupted) {
                outcome.Interrupted = true;
            } else {
                finished(event.Index, event.Units);
            }
        }
    } catch (...) {
        // A thread that could not start, or a callback that threw: no further file starts, and
        // the files in progress end before the error goes on.
        callbackError = std::current_exception();
        {
            std::lock_guard lock(mutex);
            halt = true;
        }
        std::unique_lock lock(mutex);
        // Waits until every started thread has left body; events still in the queue are not passed
        // to the callbacks.
        changed.wait(lock, [&] { return running == 0; });
    }
    for (auto& job : jobs_)
        if (job->Thread.joinable()) job->Thread.join();
    if (callbackError) std::rethrow_exception(callbackError);
    // A failure outranks a stop: Interrupted stays true only when no file failed.
    if (outcome.Failure) outcome.Interrupted = false;
    return outcome;
}

} // namespace conversion
