#pragma once

#include "Ocean.h"
#include "Random.h"
#include "Rules.h"
#include "World.h"

namespace kelvane {

// The rules of the ocean written as plainly as they read: the whole border of every
// changed layer is refreshed after each single move, and every cycle copies and commits
// the whole arrays. It is slow on purpose and serves as the yardstick that the fast
// Ocean is compared with, draw by draw and array by array. The public interface is that
// of Ocean.
class PlainOcean {
public:
    explicit PlainOcean(RandomSource& random, const Rules& rules = {},
                        int fieldEdge = StandardFieldEdge)
        : random_(random), rules_(rules), fieldEdge_(ClampedFieldEdge(fieldEdge)) {}

    Rules& rules() { return rules_; }
    const Rules& rules() const { return rules_; }
    int FieldEdge() const { return fieldEdge_; }
    void SetFieldEdge(int edge) { fieldEdge_ = ClampedFieldEdge(edge); }

    void Populate();
    void Clear();
    void Settle();
    void Advance();
    bool ExtinctionRuleFired() const;

    std::int32_t Chronon() const { return world_.Chronon; }
    std::int32_t FishCount() const { return world_.FishCount; }
    std::int32_t SharkCount() const { return world_.SharkCount; }
    World& world() { return world_; }
    const World& world() const { return world_; }

    void ComputeChronon();
    void FishPhase();
    void SharkPhase();

private:
    void CopyCurrentToNext();
    void Commit();
    void CountAnimals(int n);
    void WrapAges(int n);
    void Starve(int n);

    RandomSource& random_;
    Rules rules_;
    int fieldEdge_;
    World world_;
};

}  // namespace kelvane
