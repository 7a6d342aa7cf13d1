/*
 * Keeps the process-wide stop state in two lock-free atomics: the first requested signal, and
 * whether a StopsHonoured scope is open, set by its constructor and cleared by its destructor.
 */
#include "Interruption.h"

#include <atomic>

namespace kelvane {

namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> stopsHonoured{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void RequestStop(int signal) {
    int none = 0;
    // The store happens only while the value is still 0, so the first signal requested is kept and
    // later ones are dropped.
    stopSignal.compare_exchange_strong(none, signal);
}

int StopRequested() {
    return stopSignal.load(std::memory_order_relaxed);
}

void ClearStopRequest() {
    stopSignal.store(0);
}

StopsHonoured::StopsHonoured() {
    stopsHonoured.store(true);
}

StopsHonoured::~StopsHonoured() {
    stopsHonoured.store(false);
}

bool AreStopsHonoured() {
    return stopsHonoured.load();
}

}  // namespace kelvane
