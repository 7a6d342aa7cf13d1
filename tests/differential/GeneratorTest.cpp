// The generator against std::mt19937: the same words for the same seed, across many
// blocks of 624, whether they come through draws or straight from the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <stdexcept>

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

// Words taken from the block directly continue the sequence exactly where the draws
// left it, also across the end of a block and when a fresh block is looked at without
// taking a word; two generators that used the same words compare equal.
TEST_P(GeneratorTest, WordsTakenFromTheBlockContinueTheSequence) {
    std::mt19937 engine(GetParam());
    MersenneRandom random(GetParam());
    MersenneRandom twin(GetParam());
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < round % 5; ++i) {
            ASSERT_EQ(random.Random(100),
                      MersenneRandom::Draw(static_cast<std::uint32_t>(engine()), 100));
            twin.Random(100);
        }
        const std::span<const std::uint32_t> words = random.UpcomingWords();
        ASSERT_FALSE(words.empty());
        const std::size_t taken =
            std::min<std::size_t>(words.size(), static_cast<std::size_t>(round * 37));
        for (std::size_t i = 0; i < taken; ++i) {
            ASSERT_EQ(words[i], static_cast<std::uint32_t>(engine())) << "round " << round;
            twin.Random(2);
        }
        random.Consume(taken);
        ASSERT_TRUE(random == twin) << "round " << round;
    }
}

// A saved state, taken anywhere in a block (before the first word, mid-block, at its
// end), gives a generator that continues with the words of the standard engine.
TEST_P(GeneratorTest, ASavedStateContinuesTheSequence) {
    std::mt19937 engine(GetParam());
    MersenneRandom random(GetParam());
    for (const int drawsBefore : {0, 1, 623, 1, 700}) {
        for (int i = 0; i < drawsBefore; ++i) {
            random.Random(3);
            engine();
        }
        MersenneRandom restored = MersenneRandom::FromState(random.SavedState());
        std::mt19937 twin = engine;
        for (int i = 0; i < 1300; ++i) {
            ASSERT_EQ(restored.NextWord(), static_cast<std::uint32_t>(twin()))
                << drawsBefore << " then word " << i;
        }
    }
    MersenneRandom::State bad = random.SavedState();
    bad.used = 625;
    EXPECT_THROW(MersenneRandom::FromState(bad), std::invalid_argument);
}

// Reserve makes words ready ahead, so that words of two passes may be in the buffer; the
// words stay those of the standard engine, and a state saved then still continues them.
TEST_P(GeneratorTest, ReservedWordsAndStatesSavedAmongThemContinueTheSequence) {
    std::mt19937 engine(GetParam());
    MersenneRandom random(GetParam());
    MersenneRandom twin(GetParam());
    for (const int drawsBefore : {0, 1, 300, 623, 624, 5, 620}) {
        for (int i = 0; i < drawsBefore; ++i) {
            ASSERT_EQ(random.NextWord(), static_cast<std::uint32_t>(engine()));
            twin.NextWord();
        }
        for (const int reserve : {1, 146, 624}) {
            random.Reserve(reserve);
            ASSERT_GE(random.UpcomingWords().size(), static_cast<std::size_t>(reserve));
            ASSERT_TRUE(random == twin) << drawsBefore << " then Reserve(" << reserve << ")";
            MersenneRandom restored = MersenneRandom::FromState(random.SavedState());
            ASSERT_TRUE(restored == twin);
            std::mt19937 copy = engine;
            for (int i = 0; i < 1300; ++i) {
                ASSERT_EQ(restored.NextWord(), static_cast<std::uint32_t>(copy()))
                    << drawsBefore << " then Reserve(" << reserve << "), word " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratorTest, ::testing::Values(0u, 1u, 5489u, 4294967295u));

}  // namespace
}  // namespace kelvane
