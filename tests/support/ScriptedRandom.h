#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <utility>

#include "Random.h"

namespace kelvane::testing {

// Answers each draw from a script of (expected n, value) pairs, so a test states exactly
// which draws the rules make and in which order. An unexpected draw fails the test.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> draws)
        : script_(draws) {}

    void Expect(std::uint32_t n, std::uint32_t value) { script_.emplace_back(n, value); }

    std::uint32_t Random(std::uint32_t n) override {
        ++drawn_;
        if (script_.empty()) {
            ADD_FAILURE() << "unexpected draw Random(" << n << ")";
            return 0;
        }
        const auto [expectedN, value] = script_.front();
        script_.pop_front();
        EXPECT_EQ(n, expectedN) << "draw " << drawn_ << " asked for the wrong range";
        return value;
    }

    bool Exhausted() const { return script_.empty(); }
    int Drawn() const { return drawn_; }

private:
    std::deque<std::pair<std::uint32_t, std::uint32_t>> script_;
    int drawn_ = 0;
};

}  // namespace kelvane::testing
