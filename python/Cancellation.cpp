#include "Cancellation.h"

#include <atomic>

namespace py = pybind11;

namespace kelvane {

namespace {

std::atomic<bool> everythingStopped{false};

}  // namespace

void StopEverything() {
    everythingStopped.store(true, std::memory_order_relaxed);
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
