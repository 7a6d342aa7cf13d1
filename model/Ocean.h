#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "Random.h"
#include "RuleArithmetic.h"
#include "Rules.h"
#include "World.h"

namespace kelvane {

// The ocean: the world with the rules that advance it, for any host. A host sets the
// rules, places a population and then repeats one cycle:
//
//     Ocean ocean(random, rules);
//     ocean.Populate();
//     for (;;) {
//         ocean.Settle();                        // the state to show
//         show(ocean.Chronon(), ocean.FishCount(), ocean.SharkCount(), ocean.world());
//         ocean.Advance();                       // one chronon on
//         if (ocean.ExtinctionRuleFired()) break;
//     }
//
// What a host shows is therefore always one chronon behind the world. The ocean draws
// every random number from its owner's generator and knows nothing of how it is shown.
// Rules outside the limits of RuleLimits are tolerated without leaving the arrays: the
// breed times count as at least 2, the fasting time keeps its low 8 bits.
class Ocean {
public:
    explicit Ocean(RandomSource& random, const Rules& rules = {}, int fieldEdge = StandardFieldEdge)
        : random_(random), rules_(rules) {
        SetFieldEdge(fieldEdge);
    }

    // The rules; a host may change them between two calls, and each call reads them anew.
    // A rule changed between two chronons acts as in the window's cycle: the chronon after
    // the one shown was advanced to with the rules before the change (if not yet advanced
    // to, as after a placement, the shown one is settled again), the change from its Settle on.
    Rules& rules() { return rules_; }
    const Rules& rules() const { return rules_; }

    // The edge N of the live field, 0 .. MaxFieldSize (a larger value is taken as the
    // largest, a negative one as 0). Changing it keeps the cells as they are. The edge is
    // kept in a byte and bounded again on reading, so that the phases' loops are compiled
    // for at most MaxFieldSize cells (worth about 1 % of a chronon).
    int FieldEdge() const { return std::min<int>(fieldEdge_, MaxFieldSize); }
    void SetFieldEdge(int edge) { fieldEdge_ = static_cast<std::uint8_t>(ClampedFieldEdge(edge)); }

    // Empties the world and places a random population at chronon 1: x, y and, for a free
    // cell only, the age are drawn; all fish before the first shark. When the percentages
    // ask for more animals than there are cells, a species stops once no cell is left.
    void Populate();
    // Empties the whole world (every cell of every plane); chronon 1.
    void Clear();

    // Brings the world into the state a host shows: the next layers equal the current
    // ones, the animals are counted (a fish wins a cell it shares with a shark) and ages
    // that have reached the breeding age start again at 1. Repeating it changes nothing.
    void Settle();
    // Computes the next chronon from the settled world: the fish move and breed, the
    // sharks eat, move and breed, starved sharks are removed and Chronon grows by one.
    // The counts stay those of the settled state until the next Settle.
    void Advance();
    // The extinction rule on the counts of the last Settle: with stopAtExtinction set, no
    // fish left or fish in every live cell.
    bool ExtinctionRuleFired() const;

    std::int32_t Chronon() const { return world_.Chronon; }
    std::int32_t FishCount() const { return world_.FishCount; }
    std::int32_t SharkCount() const { return world_.SharkCount; }
    // The layers: after Settle the current layers (FishNow, SharkNow) are what is shown.
    // A host that only reads takes this one (std::as_const on a non-const ocean).
    const World& world() const { return world_; }
    // For editing the world (tests, a host restoring a state or placing animals): taking
    // it counts as an edit of any layer, and the next Settle copies the current layers to
    // the next ones in full. The current layers are what counts; Settle before the next
    // Advance.
    World& world() {
        layersAgree_ = false;
        committed_ = false;
        return world_;
    }

    // The parts of Advance, for tests that look at one at a time. ComputeChronon mirrors
    // the current layers' borders and runs the fish phase, then the shark phase; it leaves
    // the following chronon, before starvation, in the next layers.
    void ComputeChronon();
    void FishPhase();
    void SharkPhase();

private:
    // mirrored: the borders of FishNow and SharkNow copy the live cells.
    template <typename Source>
    void FishPhaseWith(Source& source, bool mirrored);
    template <typename Source>
    void FishPhaseAnyBorder(Source& source);
    bool BordersMirrored() const;
    template <typename Source>
    void SharkPhaseWith(Source& source);

    const std::uint8_t* EdgeCells(int n);
    const std::uint32_t* FishAges(std::int32_t breed);
    int ListSharks(int n);
    void CountAndWrapAges(int n);
    void StarveAndCommit(int n, std::int32_t limit);
    void StarveAndCommitListed(int n, std::int32_t limit);

    RandomSource& random_;
    Rules rules_;
    std::uint8_t fieldEdge_ = 0;  // 0 .. MaxFieldSize
    World world_;
    // The next layers of world_ equal the current ones, whole planes: true after Advance
    // and Settle, false once anything else may have written a layer.
    bool layersAgree_ = false;
    // Nothing but Settle has written the world since the latest Advance, whose commit had
    // this field edge and fasting limit (see Advance).
    bool committed_ = false;
    int committedEdge_ = -1;
    std::int32_t committedLimit_ = 0;

    // Scratch of the phases, not part of the world: the cells that the fish phase finds
    // taken (see FishPhaseWith; the second half takes the marks of fish that stay, which
    // nobody reads), and the edge cells written since the latest move of the phase (each
    // live cell is visited once per phase, so there are fewer than 4 * GridExtent).
    std::array<std::uint8_t, 2 * GridCells> takenByFish_{};
    std::array<std::int32_t, 4 * GridExtent> unmirrored_{};
    AgePlane edgeCells_{};  // 1 on the live edge of a field of edge edgeCellsField_
    int edgeCellsField_ = -1;
    // The sharks of the field (ListSharks) and the cell each has entered or stayed in, of the
    // latest shark phase: listedSharks_ of each.
    std::array<std::uint16_t, GridCells> sharkCells_{};
    std::array<std::uint16_t, GridCells> sharkTargets_{};
    int listedSharks_ = 0;
    std::array<std::uint32_t, 512> fishAges_{};  // a fish of age a: stays, moves (FishAges)
    std::int32_t fishAgesBreed_ = 0;             // the breeding age fishAges_ is made for
};

}  // namespace kelvane
