#pragma once

#include <cstdint>

namespace kelvane {

// The rules of one ocean as a host sets them: the starting population, the breeding ages,
// the fasting time and the two switches. The initial values are the built-in defaults, the
// one place every host (the window, the batch runner, its help text, the tests) reads them
// from. A host may change them between two chronons; the model reads them when it next
// needs them.
struct Rules {
    std::int32_t fishPercent = 50;  // initial fish share of the field, percent
    std::int32_t sharkPercent = 3;  // initial shark share of the field, percent
    std::int32_t fishBreed = 6;     // breeding age of fish
    std::int32_t sharkBreed = 12;   // breeding age of sharks
    std::int32_t fasting = 3;       // fasting counter at which a shark starves
    bool variant2 = false;          // a meal lowers the fasting counter instead of resetting it
    bool stopAtExtinction = true;   // a run ends when no fish are left or fish fill the field
};

// The lowest values the rules accept. The model sets no upper limit, but ages are kept in
// bytes: a breeding age above 255 gives runs of its own (a newborn of age 256 reads as an
// empty cell), and the fasting time keeps its low 8 bits; every host accepts breeding ages
// up to 255 only. Hosts raise a value below its limit to the default (the window) or
// refuse it (the batch runner and the Python module).
struct RuleLimits {
    static constexpr std::int32_t minPercent = 1;
    static constexpr std::int32_t minBreed = 2;
    static constexpr std::int32_t minFasting = 1;
};

}  // namespace kelvane
