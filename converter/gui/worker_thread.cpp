#include "converter/gui/worker_thread.h"

#include "converter/core/errors.h"

#include <QMetaObject>

#include <exception>
#include <utility>

namespace porteval {

classeConv::classeConv(conversion::TConverter& form, conversion::TRunSettings settings,
                       int32_t jobs, QObject* parent)
    : QThread(parent), worker_(form, *this, std::move(settings)) {
    worker_.SetJobs(jobs);
    // The name a debugger shows for the thread (Linux shortens it to 15 bytes).
    setObjectName(QString::fromUtf8(conversion::WorkerThreadName.data(),
                                    static_cast<qsizetype>(conversion::WorkerThreadName.size())));
}

classeConv::~classeConv() {
    // Only reached once the body has returned: the window deletes the worker when it finished.
    wait();
}

void classeConv::Abandon() {
    abandoned_.store(true);
    worker_.RequestStop();
}

void classeConv::run() {
    worker_.Execute();
}

void classeConv::Dispatch(const std::function<void()>& step) {
    if (abandoned_.load()) throw conversion::TConversionError("The window was closed");
    std::exception_ptr error;
    bool ran = false;
    // `this` lives on the window's thread, so the call runs there; the worker blocks until it
    // has returned. The step's exception is caught there and rethrown here.
    QMetaObject::invokeMethod(
        this,
        [&] {
            ran = true;
            error = conversion::RunCapturing(step);
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
    if (!ran) throw conversion::TConversionError("The window was closed");
}

} // namespace porteval
