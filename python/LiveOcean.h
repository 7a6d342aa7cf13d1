#pragma once

#include <cstdint>
#include <memory>

#include "Rules.h"

namespace kelvane {

// The ocean of an interactive session: a world with its own generator that the caller
// steps one chronon at a time and reads between steps. This is the module's one place
// that drives the model.
class LiveOcean {
public:
    // The edge of the live field in cells.
    static constexpr int Edge = 72;

    // Places a population with the rules, drawing from a generator seeded with `seed`:
    // chronon 1, as the first row of a run with that seed and those rules.
    LiveOcean(std::uint32_t seed, const Rules& rules);
    ~LiveOcean();
    LiveOcean(const LiveOcean&) = delete;
    LiveOcean& operator=(const LiveOcean&) = delete;

    // A fresh population with the current rules at chronon 1, drawn from the generator as
    // it stands (the window's "Initial situation") or, given a seed, from a new one.
    void Place();
    void Place(std::uint32_t seed);
    // Computes one chronon; the counts and layers then show the next one.
    void Step();

    const Rules& CurrentRules() const;
    // The rules of the next step; the percentages act at the next placement.
    void SetRules(const Rules& rules);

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

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kelvane
