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
        if (next_ == end_) [[unlikely]] {
            Reserve(1);
        }
        return words_[static_cast<std::size_t>(next_++)];
    }

    // Makes at least m words (m <= 624) ready in one piece: the words not used yet move to
    // the front of the buffer and the next block of 624 is made behind them. The words and
    // their order stay those of std::mt19937; a loop that draws at most m times can then
    // take them from UpcomingWords without looking for the end.
    void Reserve(int m) {
        if (end_ - next_ < m) {
            MakeBlock();
        }
    }

    // For loops that draw many times: the words not used yet, in order, never empty. The
    // caller takes words from the front and reports how many with Consume before it uses
    // the generator in any other way; Draw maps each word as Random would.
    std::span<const std::uint32_t> UpcomingWords() {
        Reserve(1);  // early, when no word is used: the words to come stay the same
        return {words_.data() + next_, words_.data() + end_};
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
    // The pass meant is the one the next word comes from (or the latest, all used).
    State SavedState() const;
    // Throws std::invalid_argument when used is above 624.
    static MersenneRandom FromState(const State& saved);

    // Two generators are equal when they will yield the same words from now on.
    friend bool operator==(const MersenneRandom& a, const MersenneRandom& b) {
        const State x = a.Canonical();
        const State y = b.Canonical();
        return x.used == y.used && x.recurrence == y.recurrence;
    }

private:
    static constexpr int StateSize = 624;
    void MakeBlock();
    // SavedState with a spent pass replaced by the next one, unused.
    State Canonical() const;

    // The recurrence after the latest pass (states_[latest_]) and before it (the other):
    // the words in the buffer before fresh_ come from the pass before the latest.
    std::array<std::array<std::uint32_t, StateSize>, 2> states_{};
    int latest_ = 0;
    std::array<std::uint32_t, 2 * StateSize> words_{};  // tempered words, handed out in order
    int next_ = 0;                                      // the next word to hand out
    int end_ = 0;    // words_[next_ .. end_) are made and not used yet
    int fresh_ = 0;  // where the words of the latest pass begin
};

// Milliseconds since midnight of the current UTC time: the seed of an interactive start.
std::uint32_t SeedFromClock();

}  // namespace kelvane
