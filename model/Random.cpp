#include "Random.h"

#include <chrono>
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

// The whole state advances at once; words then holds its 624 tempered words. Each loop
// reads only words at least 227 places away from the ones it writes in the same pass, so
// the compiler makes them several words at a time; where the processor has AVX2 a second
// copy of the function does eight at a time (the same words either way).
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target_clones("avx2", "default")]]
#endif
void AdvanceBlock(std::uint32_t* __restrict s, std::uint32_t* __restrict words) {
    constexpr int n = BlockWords;
    for (int k = 0; k < n - Shift; ++k) {
        s[k] = Recur(s[k + Shift], s[k], s[k + 1]);
    }
    for (int k = n - Shift; k < n - 1; ++k) {
        s[k] = Recur(s[k + Shift - n], s[k], s[k + 1]);
    }
    s[n - 1] = Recur(s[Shift - 1], s[n - 1], s[0]);
    for (int k = 0; k < n; ++k) {
        words[k] = Temper(s[k]);
    }
}

}  // namespace

MersenneRandom::MersenneRandom(std::uint32_t seed) {
    state_[0] = seed;
    for (std::uint32_t i = 1; i < StateSize; ++i) {
        const std::uint32_t previous = state_[i - 1];
        state_[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
    }
}

MersenneRandom MersenneRandom::FromState(const State& saved) {
    if (saved.used > StateSize) {
        throw std::invalid_argument("a generator's state has used words above 624");
    }
    MersenneRandom random(0);
    random.state_ = saved.recurrence;
    for (int k = 0; k < StateSize; ++k) {
        random.words_[static_cast<std::size_t>(k)] =
            Temper(saved.recurrence[static_cast<std::size_t>(k)]);
    }
    random.next_ = static_cast<int>(saved.used);
    return random;
}

void MersenneRandom::Refill() {
    static_assert(StateSize == BlockWords);
    AdvanceBlock(state_.data(), words_.data());
    next_ = 0;
}

std::uint32_t SeedFromClock() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceMidnight).count());
}

}  // namespace kelvane
