#include "Cancellation.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace py = pybind11;

namespace kelvane {

namespace {

std::atomic<bool> everythingStopped{false};

std::mutex givenUpMutex;
std::condition_variable givenUpChanged;
int givenUp = 0;  // steps and sweeps without the interpreter lock, under givenUpMutex

}  // namespace

LockGivenUp::LockGivenUp() {
    const std::lock_guard lock(givenUpMutex);
    ++givenUp;
}

LockGivenUp::~LockGivenUp() {
    const std::lock_guard lock(givenUpMutex);
    --givenUp;
    givenUpChanged.notify_all();
}

void StopEverything() {
    everythingStopped.store(true, std::memory_order_relaxed);
    // A step notices within a chronon and a sweep within its 50 ms look at the stop; a
    // record function that never returns is not waited for past this.
    constexpr auto kLongestWait = std::chrono::seconds(5);
    const py::gil_scoped_release release;
    std::unique_lock lock(givenUpMutex);
    givenUpChanged.wait_for(lock, kLongestWait, [] { return givenUp == 0; });
}

bool EverythingStopped() {
    return everythingStopped.load(std::memory_order_relaxed);
}

void BindCancellation(py::module_& m) {
    py::register_exception<Cancelled>(m, "Cancelled", PyExc_Exception).doc() =
        "A sweep stopped by its stop token (sweep(..., stop=event), event.set()) before "
        "it finished: it has no table.";
    m.def("_stop_everything", &StopEverything,
          "Stops every step and sweep under way at its next chronon, for good (the interpreter "
          "is exiting).");
}

}  // namespace kelvane
