#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace kelvane {

// How a sweep shows how far it has come: not at all, with a tqdm progress bar (in a
// terminal, or a notebook's widget where ipywidgets is installed), or by calling the
// caller's function with (runs finished, runs). Every call is made with the interpreter
// lock held, from the thread that called the sweep.
class SweepProgress {
public:
    // From sweep()'s progress argument: None or False, True, or a callable. ImportError
    // for True without tqdm, TypeError for anything else; both before any run.
    explicit SweepProgress(const pybind11::object& argument);
    ~SweepProgress();
    SweepProgress(const SweepProgress&) = delete;
    SweepProgress& operator=(const SweepProgress&) = delete;

    void Start(std::int64_t runs);
    // Shows the runs finished when they changed; raises what the caller's function raises.
    void Show(std::int64_t finished);
    // Closes the bar; Show is not called after it.
    void Finish();

private:
    pybind11::object callback_;  // None, or the caller's function
    pybind11::object barType_;   // None, or tqdm's
    pybind11::object bar_;
    std::int64_t runs_ = 0;
    std::int64_t shown_ = -1;
};

}  // namespace kelvane
