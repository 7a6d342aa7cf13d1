#pragma once

#include "Ocean.h"
#include "OceanView.h"
#include "Parameters.h"
#include "Random.h"
#include "World.h"

namespace kelvane {

// The rules of the ocean written as plainly as they read: the whole border of every
// changed layer is refreshed after each single move, and every cycle copies and commits
// the whole arrays. It is slow on purpose and serves as the yardstick that the fast
// Ocean is compared with, draw by draw and array by array. The public interface is that
// of Ocean.
class PlainOcean {
public:
    PlainOcean(Parameters& parameters, RandomSource& random, OceanView& view)
        : parameters_(parameters), random_(random), view_(view) {}

    World& world() { return world_; }
    const World& world() const { return world_; }

    void RunCycle();
    void ComputeChronon();
    void FishPhase();
    void SharkPhase();
    void ResetWorld();
    void init();
    void DeleteField();
    int FieldEdge() const;

private:
    void CopyCurrentToNext();
    void Commit();
    void CountAnimals(int n);
    void WrapAges(int n);
    void Starve(int n);

    Parameters& parameters_;
    RandomSource& random_;
    OceanView& view_;
    World world_;
};

}  // namespace kelvane
