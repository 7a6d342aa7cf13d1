#pragma once

// The object behind kelvane.Ocean, shared by the files that bind its methods.

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

#include "LiveOcean.h"

namespace kelvane {

// The Python object behind kelvane.Ocean. step() computes without the interpreter lock, so
// another Python thread may call in meanwhile; every call but that step is refused until
// it returns, rather than read or change a world in the middle of a chronon. The flag is
// only read and written with the interpreter lock held.
class PythonOcean {
public:
    explicit PythonOcean(std::unique_ptr<LiveOcean> ocean) : ocean_(std::move(ocean)) {}

    LiveOcean& Use() {
        if (stepping_) {
            throw std::runtime_error(
                "the ocean is stepping in another thread: wait for that step() to return");
        }
        return *ocean_;
    }
    const LiveOcean& Use() const { return const_cast<PythonOcean*>(this)->Use(); }

    // Marks the ocean busy for as long as the returned object lives; after Use. A cancel
    // request made before a new step began does not carry over to it (one made between
    // the parts of a step that records does).
    auto MarkStepping(bool newStep = true) {
        stepping_ = true;
        if (newStep) {
            cancelRequested_.store(false, std::memory_order_relaxed);
        }
        auto done = [](bool* flag) { *flag = false; };
        return std::unique_ptr<bool, decltype(done)>(&stepping_, done);
    }

    // Asks the step under way, in whichever thread, to return before its next chronon. Read
    // by the step without the interpreter lock, hence atomic.
    void Cancel() { cancelRequested_.store(true, std::memory_order_relaxed); }
    bool CancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<LiveOcean> ocean_;
    bool stepping_ = false;
    std::atomic<bool> cancelRequested_{false};
};

}  // namespace kelvane
