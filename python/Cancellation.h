#pragma once

// Stopping work under way from elsewhere: a step or sweep cancelled from another thread, and
// everything still computing when the interpreter exits.

#include <pybind11/pybind11.h>

#include <stdexcept>

namespace kelvane {

// Raised in Python as kelvane.Cancelled: a sweep whose stop token was set. It has no table to
// return, unlike a step, which returns with its ocean at the chronon it reached.
class Cancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asks every step and sweep of this process to stop at its next chronon, for good: called
// as the interpreter exits, before it waits for its threads. Safe without the interpreter lock.
void StopEverything();
bool EverythingStopped();

// Adds kelvane.Cancelled and the module's exit hook `_stop_everything`.
void BindCancellation(pybind11::module_& module);

}  // namespace kelvane
