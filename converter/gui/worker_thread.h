#pragma once
// classeConv, the worker thread of a conversion run. Its body is the core's control flow
// (conversion::TConversionWorker); every step is handed to the window's thread with a blocking
// queued invocation and the worker waits for it, so the window, its widgets and the window's
// workspaces are only ever used by the window's thread. With several jobs, the files' picture
// work runs on the jobs' own converters and threads, and the worker hands over to the window's
// thread what each file shows when it starts and when it is done. The window never waits on the
// worker.

#include "converter/core/conversion_worker.h"
#include "converter/core/converter.h"
#include "converter/core/run_settings.h"
#include "converter/core/step_dispatcher.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

namespace porteval {

class classeConv : public QThread, private conversion::TStepDispatcher {
    Q_OBJECT
public:
    // Create it on the window's thread, which is where the steps run. `form` must outlive the
    // thread. `jobs`: how many files of a folder are converted at once.
    classeConv(conversion::TConverter& form, conversion::TRunSettings settings, int32_t jobs = 1,
               QObject* parent = nullptr);
    ~classeConv() override;

    // Stop after the file in progress; the run then ends normally (FinishRun).
    void RequestStop() { worker_.RequestStop(); }
    bool StopRequested() const { return worker_.StopRequested(); }

    // The window is going away: no further step runs; the next hand-off fails and ends the
    // body. The window keeps processing its events until the thread has finished.
    void Abandon();

    // The failure that ended the run, once the thread has finished.
    const std::optional<conversion::TConversionFailure>& Failure() const {
        return worker_.Failure();
    }

protected:
    void run() override;

private:
    void Dispatch(const std::function<void()>& step) override;

    conversion::TConversionWorker worker_;
    std::atomic<bool> abandoned_{false};
};

} // namespace porteval
