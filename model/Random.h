#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>  // kept for the includers that use std engines
#include <span>

namespace kelvane {

// The source of every random draw of the model. The model draws only through this
// interface so that its owner decides the generator: the window and the batch runner
// use MersenneRandom, tests script the draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform integer in 0 .. n - 1 for n >= 1 (0 for n = 0).
    virtual std::uint32_t Random(std::uint32_t n) = 0;
};

// The one generator of a run: the 32-bit Mersenne Twister of std::mt19937 (the same
// words for the same seed) and exactly one word per draw, mapped to 0 .. n - 1 by a
// 64-bit multiply. The mapping is fixed here rather than left to a library distribution
// so that a seed gives the same run on every machine and with every standard library.
// The generator makes its words 624 at a time, in one pass that the compiler can
// vectorise, and hands them out in order.
class MersenneRandom final : public RandomSource {
public:
    explicit MersenneRandom(std::uint32_t seed);

    std::uint32_t Random(std::uint32_t n) override { return Draw(NextWord(), n); }

    // The next word of the std::mt19937 sequence.
    std::uint32_t NextWord() {
        if (next_ == StateSize) {
            Refill();
        }
        return words_[static_cast<std::size_t>(next_++)];
    }

    // For loops that draw many times: the words not used yet, in order, never empty. The
    // caller takes words from the front and reports how many with Consume before it uses
    // the generator in any other way; Draw maps each word as Random would.
    std::span<const std::uint32_t> UpcomingWords() {
        if (next_ == StateSize) {
            Refill();  // early, when no word is used: the words to come stay the same
        }
        return {words_.data() + next_, words_.data() + StateSize};
    }
    void Consume(std::size_t count) { next_ += static_cast<int>(count); }

    static constexpr std::uint32_t Draw(std::uint32_t word, std::uint32_t n) {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(word) * n) >> 32);
    }

    // The generator's place in its word sequence as plain numbers, for a host that stores
    // a world to continue it later (a pickled ocean, a snapshot file): FromState gives a
    // generator that yields the same words from there on as this one.
    struct State {
        std::array<std::uint32_t, 624> recurrence{};  // the state after its latest pass
        std::uint32_t used = 624;  // words of that pass handed out already, 0..624
    };
    State SavedState() const { return {state_, static_cast<std::uint32_t>(next_)}; }
    // Throws std::invalid_argument when used is above 624.
    static MersenneRandom FromState(const State& saved);

    // Two generators are equal when they will yield the same words from now on.
    friend bool operator==(const MersenneRandom& a, const MersenneRandom& b) {
        const MersenneRandom x = a.Refilled();
        const MersenneRandom y = b.Refilled();
        return x.next_ == y.next_ && x.state_ == y.state_;
    }

private:
    static constexpr int StateSize = 624;
    void Refill();
    // This generator with a spent block replaced by the next one.
    MersenneRandom Refilled() const {
        MersenneRandom copy = *this;
        if (copy.next_ == StateSize) {
            copy.Refill();
        }
        return copy;
    }

    std::array<std::uint32_t, StateSize> state_{};
    std::array<std::uint32_t, StateSize> words_{};  // the tempered state, handed out in order
    int next_ = StateSize;
};

// Milliseconds since midnight of the current UTC time: the seed of an interactive start.
std::uint32_t SeedFromClock();

}  // namespace kelvane
