// The generator against std::mt19937: the same words for the same seed, across many
// blocks of 624, whether the draws are plain or conditional.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "Random.h"

namespace kelvane {
namespace {

class GeneratorTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GeneratorTest, DrawsAreThoseOfTheStandardEngineOneWordEach) {
    std::mt19937 engine(GetParam());
    MersenneRandom random(GetParam());
    for (int i = 0; i < 5000; ++i) {
        const auto word = static_cast<std::uint32_t>(engine());
        const auto n = static_cast<std::uint32_t>(i % 7 + 1);
        ASSERT_EQ(random.Random(n), MersenneRandom::Draw(word, n)) << "draw " << i;
    }
}

// Conditional draws use a word only when they draw, even when a block runs out right at
// a draw that is skipped; two generators that used the same words stay equal.
TEST_P(GeneratorTest, ASkippedConditionalDrawUsesNoWord) {
    std::mt19937 engine(GetParam());
    MersenneRandom random(GetParam());
    MersenneRandom twin(GetParam());
    for (int i = 0; i < 3000; ++i) {
        const bool draw = i % 3 != 0;
        const std::uint32_t value = random.RandomIf(draw, 1000);
        if (draw) {
            ASSERT_EQ(value, MersenneRandom::Draw(static_cast<std::uint32_t>(engine()), 1000));
            twin.Random(1000);
        } else {
            ASSERT_EQ(value, 0u);
        }
        ASSERT_TRUE(random == twin) << "after call " << i;
    }
    EXPECT_EQ(random.Random(1u << 31),
              MersenneRandom::Draw(static_cast<std::uint32_t>(engine()), 1u << 31));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratorTest, ::testing::Values(0u, 1u, 5489u, 4294967295u));

}  // namespace
}  // namespace kelvane
