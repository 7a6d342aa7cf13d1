#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Random.h"
#include "Rules.h"

namespace kelvane {

class Ocean;

// The live cells of an ocean's current layers, row by row (index y * Edge + x, y
// downwards): what a host keeps or is given to go on from a world (a pickled ocean, a
// snapshot, a field drawn by hand). Ages are 0 where there is no animal of that species.
struct OceanLayers {
    std::int32_t chronon = 1;
    std::vector<std::uint8_t> fishAges;
    std::vector<std::uint8_t> sharkAges;
    std::vector<std::int32_t> fasting;  // the sharks' fasting counters
};

// The ocean of an interactive session: a world with its own generator that the caller
// steps one chronon at a time and reads between steps. This is the module's one place
// that drives the model. A copy is a second ocean that goes on exactly as this one would.
class LiveOcean {
public:
    // The edge of the live field in cells.
    static constexpr int Edge = 72;
    static constexpr std::size_t Cells = static_cast<std::size_t>(Edge) * Edge;

    // Places a population with the rules, drawing from a generator seeded with `seed`:
    // chronon 1, as the first row of a run with that seed and those rules.
    LiveOcean(std::uint32_t seed, const Rules& rules);
    // Goes on from the given layers with a generator at the given state (seeded with `seed`
    // at some time before): stepping it gives what the ocean the layers and the state were
    // taken from would have given. The layers are settled (ages at the breeding age start
    // again at 1) as after a placement; they are not checked against the rules here, for a
    // stored world may hold what only a change of rules explains (see LayersFault). Throws
    // std::invalid_argument when a layer does not have Cells values or the generator's
    // state is impossible.
    LiveOcean(const OceanLayers& layers, const Rules& rules, std::uint32_t seed,
              const MersenneRandom::State& generator);
    ~LiveOcean();
    LiveOcean(const LiveOcean& other);
    LiveOcean& operator=(const LiveOcean&) = delete;

    // Becomes a copy of a run's settled `ocean` with its generator at `random`'s state and
    // its rules (this ocean's extinction switch kept), started from `seed`: what the ocean
    // shows and how it goes on are the run's, and the run's own objects are not touched.
    // Far cheaper than making a new LiveOcean, for showing a run's ocean again and again.
    void ShowRun(const Ocean& ocean, const MersenneRandom& random, std::uint32_t seed);

    // What the rules allow of a field given to start from: Cells values in every layer,
    // one animal per cell, ages from 1 to the species' breeding age (the placement's
    // range), fasting counters only under sharks and below the fasting time (a shark at it
    // would have starved). Nothing when the layers are fine, else the first fault in words.
    static std::optional<std::string> LayersFault(const OceanLayers& layers, const Rules& rules);

    // A fresh population with the current rules at chronon 1, drawn from the generator as
    // it stands (the window's "Initial situation") or, given a seed, from a new one.
    void Place();
    void Place(std::uint32_t seed);
    // Computes one chronon; the counts and layers then show the next one. A rule changed
    // since the last step acts as in the window's cycle (Ocean::rules): the next chronon is
    // advanced to with the rules the shown one was settled with and settled with the
    // current ones, which then advance it. After placing or restoring, the shown chronon is
    // first settled again with the current rules, so a rule set before the first step acts
    // from chronon 1, as in a run that starts with it.
    void Step();

    const Rules& CurrentRules() const;
    // The rules of the next Settle and every step after it (see Step); the percentages act
    // at the next placement.
    void SetRules(const Rules& rules);
    // The rules the shown chronon was settled with by the latest step, which the next step
    // advances with; empty after placing or restoring. Part of the whole state: a pickled
    // ocean keeps it to go on as this one would.
    std::optional<Rules> SettledWith() const;
    void SetSettledWith(const std::optional<Rules>& rules);

    // The seed the generator was last started from (at construction or Place(seed)).
    std::uint32_t Seed() const;
    MersenneRandom::State GeneratorState() const;
    // The current layers' live cells as they are, a fish and a shark in one cell included
    // (a shown layer has the fish only): the whole state with Seed, GeneratorState and
    // CurrentRules.
    OceanLayers Layers() const;

    std::int32_t Chronon() const;
    std::int32_t FishCount() const;
    std::int32_t SharkCount() const;
    // The extinction rule would stop a run here: no fish are left, or fish fill the field.
    bool FishExtinctOrFull() const;

    // The live layers as shown, row by row (index y * Edge + x, y downwards), Edge * Edge
    // values: the ages of fish and of sharks (0: none; a fish wins a shared cell) and the
    // sharks' fasting counters (0 where no shark is shown).
    void CopyFishAges(std::uint8_t* into) const;
    void CopySharkAges(std::uint8_t* into) const;
    void CopyFasting(std::int32_t* into) const;
    // What each live cell shows, as the field painter's CellKind values (a fish wins a
    // shared cell), row by row like the layers.
    void CopyKinds(std::uint8_t* into) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kelvane
