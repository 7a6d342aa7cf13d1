#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "Ocean.h"
#include "../support/ScriptedRandom.h"

namespace kelvane::testing {

// A small ocean with scripted draws. Animals are placed in both layers, as a chronon
// finds them after the cycle's commit.
class OceanFixture : public ::testing::Test {
protected:
    void SetField(int n) { parameters.FieldSize = static_cast<std::uint8_t>(n); }

    void PutFish(int x, int y, std::uint8_t age) {
        w.FishNow[CellIndex(x, y)] = age;
        w.FishNext[CellIndex(x, y)] = age;
    }
    void PutShark(int x, int y, std::uint8_t age, std::int32_t fasting) {
        w.SharkNow[CellIndex(x, y)] = age;
        w.SharkNext[CellIndex(x, y)] = age;
        w.FastingNow[CellIndex(x, y)] = fasting;
        w.FastingNext[CellIndex(x, y)] = fasting;
    }
    std::uint8_t FishNext(int x, int y) const { return w.FishNext[CellIndex(x, y)]; }
    std::uint8_t SharkNext(int x, int y) const { return w.SharkNext[CellIndex(x, y)]; }
    std::int32_t FastingNext(int x, int y) const { return w.FastingNext[CellIndex(x, y)]; }

    // The fish phase as a chronon runs it: after the mirror of the current layer.
    void RunFishPhase() {
        MirrorBorders(ocean.FieldEdge(), w.FishNow, w.SharkNow, w.FastingNow);
        ocean.FishPhase();
    }
    // The shark phase on the FishNext that the test has set up (border refreshed as the
    // fish phase's last move would have left it).
    void RunSharkPhase() {
        MirrorBorders(ocean.FieldEdge(), w.FishNow, w.SharkNow, w.FastingNow, w.FishNext);
        ocean.SharkPhase();
    }

    Parameters parameters;
    ScriptedRandom random;
    HeadlessView view;
    Ocean ocean{parameters, random, view};
    World& w = ocean.world();
};

}  // namespace kelvane::testing
