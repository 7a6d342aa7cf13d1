#pragma once

#include <array>
#include <cstdint>

#include "OceanView.h"
#include "Parameters.h"
#include "Random.h"
#include "World.h"

namespace kelvane {

// Number of animals that a percentage asks for on a field of edge n: trunc(n^2 * P / 100).
std::int64_t PopulationCount(int n, std::int32_t percent);

// The ocean: the world with the rules that advance it. It shares the parameters with the
// settings input and the run control, draws from its owner's generator and shows itself
// through the view. Parameters outside the range the inputs guarantee are tolerated
// without leaving the arrays: the field edge is taken as at most 73, the breed times as
// at least 2 and the step width as at least 1.
class Ocean {
public:
    Ocean(Parameters& parameters, RandomSource& random, OceanView& view)
        : parameters_(parameters), random_(random), view_(view) {}

    World& world() { return world_; }
    const World& world() const { return world_; }

    // Shows the world as it stands (copy to the next layer, count, label, wrap ages at the
    // breeding age, draw when due, commit) and then, if StepRequested, computes one
    // chronon, removes starved sharks and commits again; last the extinction rule.
    void RunCycle();
    // One chronon: samples "Game variant 2", mirrors the current layer, fish, then sharks.
    void ComputeChronon();
    void FishPhase();
    void SharkPhase();

    // Empties the whole world; Chronon 1, no step requested. Parameters survive.
    void ResetWorld();
    // Places a fresh random population and shows it; during a run it only ends the run.
    void init();
    // Empties the world and shows the empty field.
    void DeleteField();

    // The field edge N as the model uses it.
    int FieldEdge() const;

private:
    template <typename Source>
    void FishPhaseWith(Source& source);
    template <typename Source>
    void SharkPhaseWith(Source& source);

    const std::uint8_t* EdgeCells(int n);
    const std::uint8_t* FishAges(std::int32_t breed);
    void CountAnimals(int n);
    void WrapAges(int n);
    void Starve(int n);

    Parameters& parameters_;
    RandomSource& random_;
    OceanView& view_;
    World world_;

    // Scratch of the phases, not part of the world: the cells that the fish phase finds
    // closed in the current layer, and the edge cells written since the last border
    // refresh of the layers they were written to (each live cell is visited once per
    // phase, so there are fewer than 4 * GridExtent).
    std::array<std::uint8_t, 2 * GridCells> takenByFish_{};  // the second half takes unread marks
    std::array<std::int32_t, 4 * GridExtent> unmirrored_{};
    AgePlane edgeCells_{};  // 1 on the live edge of a field of edge edgeCellsField_
    int edgeCellsField_ = -1;
    std::array<std::uint8_t, 512> fishAges_{};  // the new age of a fish of age a: stays, moves
    std::int32_t fishAgesBreed_ = 0;            // the breeding age fishAges_ is made for
};

}  // namespace kelvane
