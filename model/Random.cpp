#include "Random.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace kelvane {

namespace {

constexpr int BlockWords = 624;  // the state of the recurrence
constexpr int Shift = 397;       // the middle word of the recurrence
constexpr std::uint32_t Twist = 0x9908B0DFu;

constexpr std::uint32_t Recur(std::uint32_t far, std::uint32_t word, std::uint32_t following) {
    const std::uint32_t y = (word & 0x80000000u) | (following & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & Twist);
}

constexpr std::uint32_t Temper(std::uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

// The whole state advances at once, from s into t (the same recurrence as done in place:
// a word made in this pass is read from t); words then gets its 624 tempered words. Each
// loop reads only words at least 227 places away from the ones it writes in the same
// pass, so the compiler makes them several words at a time; where the processor has AVX2
// a second copy of the function does eight at a time (the same words either way).
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target_clones("avx2", "default")]]
#endif
void AdvanceBlock(const std::uint32_t* __restrict s, std::uint32_t* __restrict t,
                  std::uint32_t* __restrict words) {
    constexpr int n = BlockWords;
    for (int k = 0; k < n - Shift; ++k) {
        t[k] = Recur(s[k + Shift], s[k], s[k + 1]);
    }
    for (int k = n - Shift; k < n - 1; ++k) {
        t[k] = Recur(t[k + Shift - n], s[k], s[k + 1]);
    }
    t[n - 1] = Recur(t[Shift - 1], s[n - 1], t[0]);
    for (int k = 0; k < n; ++k) {
        words[k] = Temper(t[k]);
    }
}

}  // namespace

MersenneRandom::MersenneRandom(std::uint32_t seed) {
    auto& state = states_[static_cast<std::size_t>(latest_)];
    state[0] = seed;
    for (std::uint32_t i = 1; i < StateSize; ++i) {
        const std::uint32_t previous = state[i - 1];
        state[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
    }
}

MersenneRandom MersenneRandom::FromState(const State& saved) {
    if (saved.used > StateSize) {
        throw std::invalid_argument("a generator's state has used words above 624");
    }
    MersenneRandom random(0);
    random.states_[static_cast<std::size_t>(random.latest_)] = saved.recurrence;
    for (int k = 0; k < StateSize; ++k) {
        random.words_[static_cast<std::size_t>(k)] =
            Temper(saved.recurrence[static_cast<std::size_t>(k)]);
    }
    random.next_ = static_cast<int>(saved.used);
    random.end_ = StateSize;
    random.fresh_ = 0;
    return random;
}

MersenneRandom::State MersenneRandom::SavedState() const {
    State saved;
    if (next_ < fresh_) {  // words of the pass before the latest are left
        saved.recurrence = states_[static_cast<std::size_t>(1 - latest_)];
        saved.used = static_cast<std::uint32_t>(StateSize - (fresh_ - next_));
    } else {
        saved.recurrence = states_[static_cast<std::size_t>(latest_)];
        saved.used = static_cast<std::uint32_t>(StateSize - (end_ - next_));
    }
    return saved;
}

MersenneRandom::State MersenneRandom::Canonical() const {
    State saved = SavedState();
    if (saved.used == StateSize) {
        std::array<std::uint32_t, StateSize> words;
        const State spent = saved;
        AdvanceBlock(spent.recurrence.data(), saved.recurrence.data(), words.data());
        saved.used = 0;
    }
    return saved;
}

void MersenneRandom::MakeBlock() {
    static_assert(StateSize == BlockWords);
    const int left = end_ - next_;
    std::memmove(words_.data(), words_.data() + next_,
                 static_cast<std::size_t>(left) * sizeof(std::uint32_t));
    const auto& from = states_[static_cast<std::size_t>(latest_)];
    latest_ = 1 - latest_;
    AdvanceBlock(from.data(), states_[static_cast<std::size_t>(latest_)].data(),
                 words_.data() + left);
    next_ = 0;
    fresh_ = left;
    end_ = left + StateSize;
}

std::uint32_t SeedFromClock() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceMidnight).count());
}

}  // namespace kelvane
