#include "cancellable_run.h"

#include <pythread.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <vector>

namespace py = pybind11;

namespace kelvoran_python {
namespace {

// How often a wait looks at Python's signals.
constexpr std::chrono::milliseconds kPoll{20};

// The cancel flags of the runs under way.
struct Runs {
    std::mutex lock;
    std::condition_variable changed;  // a run has left
    std::vector<std::atomic<bool>*> flags;
    bool exiting = false;  // the interpreter is exiting: new runs start cancelled
    unsigned long mainThread = 0;
};

// Never destroyed: a run may still be leaving while the process ends.
Runs& runs() {
    static Runs* const all = new Runs;
    return *all;
}

void cancelRuns() {
    Runs& all = runs();
    const std::lock_guard<std::mutex> lock(all.lock);
    for (std::atomic<bool>* cancel : all.flags) cancel->store(true);
}

// The interpreter is exiting: threading has joined the threads that are not
// daemons (but for one whose join Ctrl-C interrupted: Python 3.11 then takes
// it for ended), so a run still listed is on a thread that Python will end
// where it next takes the GIL once finalisation has begun, cutting the run
// off with its temporary file left. So every run is cancelled, and waited for
// (without the GIL, which the runs need to leave) until it has removed its
// temporary file and built its result; only then does finalisation go on. A
// signal handler that raises meanwhile (Ctrl-C again) ends the wait.
void cancelRunsAtExit() {
    Runs& all = runs();
    {
        const std::lock_guard<std::mutex> lock(all.lock);
        all.exiting = true;
    }
    cancelRuns();
    for (;;) {
        bool ended = false;
        {
            // On the exiting thread, which Python never ends: its destructor may take the GIL back.
            py::gil_scoped_release released;
            std::unique_lock<std::mutex> lock(all.lock);
            ended = all.changed.wait_for(lock, kPoll, [&] { return all.flags.empty(); });
        }
        if (ended) return;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
}

// No room for another thread (a tight address-space limit): the run goes on
// here, where Ctrl-C is seen once it has ended. released: this thread's
// state, given back before returning or throwing.
kelvoran::Status runHere(const std::function<kelvoran::Status()>& work, PyThreadState* released) {
    kelvoran::Status status;
    std::exception_ptr failure;
    try {
        status = work();
    } catch (...) {
        failure = std::current_exception();
    }
    PyEval_RestoreThread(released);
    if (failure) std::rethrow_exception(failure);
    return status;
}

}  // namespace

ListedRun::ListedRun() {
    Runs& all = runs();
    const std::lock_guard<std::mutex> lock(all.lock);
    all.flags.push_back(&cancel);
    if (all.exiting) cancel.store(true);
}

ListedRun::~ListedRun() {
    Runs& all = runs();
    const std::lock_guard<std::mutex> lock(all.lock);
    std::erase(all.flags, &cancel);
    all.changed.notify_all();
}

// The GIL is released and taken back by plain calls, never by a destructor:
// a thread that takes the GIL after finalisation has begun is ended there by
// pthread_exit, whose forced unwind calls std::terminate when it meets a
// noexcept frame, as every destructor is. (The exit hook keeps runs from
// reaching that point; a second Ctrl-C during its wait may not.)
kelvoran::Status runCancellable(ListedRun& run, const std::function<kelvoran::Status()>& work) {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    // Cancelled by the interpreter's exit: the GIL is not given up again.
    if (run.cancel.load()) return {kelvoran::exit_code::kCancelled, "Conversion cancelled"};
    // Python runs signal handlers on its main thread only; a run on another
    // thread is cancelled through cancel_runs() instead.
    const bool watchSignals = PyThread_get_thread_ident() == runs().mainThread;
    bool interrupted = false;
    std::future<kelvoran::Status> running;
    PyThreadState* released = PyEval_SaveThread();
    try {
        running = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return runHere(work, released);
    }
    if (!watchSignals) running.wait();
    while (running.wait_for(kPoll) != std::future_status::ready) {
        if (interrupted) continue;
        PyEval_RestoreThread(released);
        if (PyErr_CheckSignals() != 0) {
            interrupted = true;
            run.cancel.store(true);
        }
        released = PyEval_SaveThread();
    }
    PyEval_RestoreThread(released);
    if (interrupted) throw py::error_already_set();
    return running.get();
}

void defineCancellation(py::module_& module) {
    {
        Runs& all = runs();
        const std::lock_guard<std::mutex> lock(all.lock);
        all.exiting = false;  // an interpreter started anew in this process
        all.mainThread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    }
    module.def("cancel_runs", &cancelRuns,
               "Cancels every run under way, on any thread: each ends as cancelled once it has removed the file "
               "it was writing.");
    py::module_::import("atexit").attr("register")(
        py::cpp_function(&cancelRunsAtExit, py::name("cancel_runs_at_exit")));
}

}  // namespace kelvoran_python
