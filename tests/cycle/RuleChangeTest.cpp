// A rule changed between two chronons acts from the same chronon in every host: the rows
// of tests/support/rule_changes.csv are what the window's cycle and the model's own
// settle-show-advance loop show; the Python module's and the page's tests hold their
// oceans to them too.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ChrononCycle.h"
#include "RuleParameters.h"

namespace kelvane::testing {
namespace {

struct Shown {
    std::int32_t chronon, fish, sharks;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
        return out << s.chronon << "," << s.fish << "," << s.sharks;
    }
};

// A seed and a change of one setting made once chronon `after` is shown: after the
// placement when it is 1, else after the cycle that showed it (and advanced past it).
struct RuleChange {
    std::uint32_t seed;
    std::int32_t after;
    std::string setting;
    std::int32_t value;
    std::vector<Shown> rows;  // chronons 1 .. the last, each as shown

    const RuleParameter& Changed() const {
        for (const RuleParameter& p : kRuleParameters) {
            if (p.column == setting) {
                return p;
            }
        }
        throw std::invalid_argument("rule_changes.csv: no setting " + setting);
    }
    void Apply(Rules& rules) const { Changed().set(rules, value); }
    std::int32_t Last() const { return rows.empty() ? 0 : rows.back().chronon; }
};

std::vector<RuleChange> ReadRuleChanges() {
    std::ifstream in(KELVANE_RULE_CHANGES);
    std::string line;
    std::getline(in, line);  // header
    std::map<std::tuple<std::uint32_t, std::int32_t, std::string, std::int32_t>, RuleChange> cases;
    std::vector<std::tuple<std::uint32_t, std::int32_t, std::string, std::int32_t>> order;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        std::vector<std::string> f;
        while (std::getline(fields, field, ',')) {
            f.push_back(field);
        }
        if (f.size() != 7) {
            ADD_FAILURE() << "rule_changes.csv: " << line;
            continue;
        }
        const auto key = std::tuple{static_cast<std::uint32_t>(std::stoul(f[0])), std::stoi(f[1]),
                                    f[2], std::stoi(f[3])};
        auto [at, added] = cases.try_emplace(
            key,
            RuleChange{std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key), {}});
        if (added) {
            order.push_back(key);
        }
        at->second.rows.push_back({std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6])});
    }
    std::vector<RuleChange> result;
    for (const auto& key : order) {
        result.push_back(cases.at(key));
    }
    return result;
}

class CountsView final : public CycleView {
public:
    void ShowCounts(const Ocean& ocean) override {
        const Shown now{ocean.Chronon(), ocean.FishCount(), ocean.SharkCount()};
        if (shown.empty() || shown.back().chronon != now.chronon) {
            shown.push_back(now);  // a chronon shown again (the first step's) is one row
        }
    }
    std::vector<Shown> shown;
};

std::vector<Shown> WindowRows(const RuleChange& change) {
    MersenneRandom random(change.seed);
    Ocean ocean(random, Rules{.stopAtExtinction = false});
    RunFlags flags;
    CountsView view;
    ChrononCycle cycle(ocean, flags, view);
    cycle.init();
    if (change.after == 1) {
        change.Apply(ocean.rules());
    }
    while (view.shown.back().chronon < change.Last()) {
        flags.StepRequested = true;
        cycle.RunCycle();
        if (view.shown.back().chronon == change.after && change.after > 1) {
            change.Apply(ocean.rules());
        }
    }
    return view.shown;
}

// The loop every host that drives the model itself runs; the change comes after the
// advance past chronon `after`, before the next Settle.
std::vector<Shown> ModelRows(const RuleChange& change) {
    MersenneRandom random(change.seed);
    Ocean ocean(random, Rules{.stopAtExtinction = false});
    std::vector<Shown> shown;
    ocean.Populate();
    for (;;) {
        ocean.Settle();
        shown.push_back({ocean.Chronon(), ocean.FishCount(), ocean.SharkCount()});
        if (ocean.Chronon() == change.Last()) {
            return shown;
        }
        ocean.Advance();
        if (ocean.Chronon() == change.after + 1) {
            change.Apply(ocean.rules());
        }
    }
}

std::string Listed(const std::vector<Shown>& rows, const RuleChange& change) {
    std::ostringstream out;
    for (const Shown& row : rows) {
        out << change.seed << "," << change.after << "," << change.setting << "," << change.value
            << "," << row << "\n";
    }
    return out.str();
}

TEST(RuleChangeTest, TheWindowsCycleAndTheModelsLoopShowTheRowsOfEveryCase) {
    const std::vector<RuleChange> changes = ReadRuleChanges();
    ASSERT_FALSE(changes.empty());
    for (const RuleChange& change : changes) {
        SCOPED_TRACE(change.setting + " after chronon " + std::to_string(change.after));
        const std::vector<Shown> window = WindowRows(change);
        EXPECT_EQ(window, change.rows) << "the window's cycle shows\n" << Listed(window, change);
        // The model's loop has advanced past the placement before a host can change a
        // rule between chronons 1 and 2; the window changes it before that advance.
        if (change.after > 1) {
            EXPECT_EQ(ModelRows(change), change.rows);
        }
    }
}

// Each case must show its change: the same seed with the setting left as it was gives
// other rows.
TEST(RuleChangeTest, EveryCaseChangesTheRowsAfterItsChronon) {
    for (RuleChange change : ReadRuleChanges()) {
        const std::vector<Shown> with = change.rows;
        change.value = change.Changed().Default();
        EXPECT_NE(ModelRows(change), with) << change.setting << " after " << change.after;
    }
}

}  // namespace
}  // namespace kelvane::testing
