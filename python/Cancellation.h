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

// Asks every step and sweep of this process to stop at its next chronon, for good, and
// waits (without the interpreter lock, at most a few seconds) until each has taken the lock
// back: called as the interpreter exits, before it waits for its threads and finalizes.
// A daemon thread that took the lock after finalizing began would be ended inside our C++
// frames, which aborts the process. EverythingStopped is safe without the lock.
void StopEverything();
bool EverythingStopped();

// Marks a step or sweep that gives the interpreter lock up while it computes, from before it
// releases the lock until after it has it back (StopEverything waits for these).
class LockGivenUp {
public:
    LockGivenUp();
    ~LockGivenUp();
    LockGivenUp(const LockGivenUp&) = delete;
    LockGivenUp& operator=(const LockGivenUp&) = delete;
};

// Adds kelvane.Cancelled and the module's exit hook `_stop_everything`.
void BindCancellation(pybind11::module_& module);

}  // namespace kelvane
