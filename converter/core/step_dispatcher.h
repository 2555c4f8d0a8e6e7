#pragma once
// TStepDispatcher: how the worker hands a step to the thread that owns the converter.
//
// The worker holds only the control flow; every step that touches the view, the workspaces or
// a file is handed over through Dispatch, which returns when the step has returned. A step's
// exception must come back out of Dispatch on the worker's side.
//
// - porteval-cli runs the worker on the converter's own thread: TDirectDispatcher calls the
//   step in place.
// - The window runs the worker on a thread of its own and hands each step to the window's
//   thread with a blocking queued invocation. Such a dispatcher catches the step's exception on
//   the window's thread with RunCapturing and rethrows it on the worker's side:
//
//       std::exception_ptr error;
//       QMetaObject::invokeMethod(window, [&] { error = RunCapturing(step); },
//                                 Qt::BlockingQueuedConnection);
//       if (error) std::rethrow_exception(error);

#include <exception>
#include <functional>

namespace conversion {

class TStepDispatcher {
public:
    virtual ~TStepDispatcher() = default;
    // Runs `step` on the converter's thread and waits for it; rethrows what it threw.
    virtual void Dispatch(const std::function<void()>& step) = 0;
};

class TDirectDispatcher : public TStepDispatcher {
public:
    void Dispatch(const std::function<void()>& step) override { step(); }
};

// Runs `step`; returns the exception it threw (null when none). Never throws.
inline std::exception_ptr RunCapturing(const std::function<void()>& step) noexcept {
    try {
        step();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace conversion
