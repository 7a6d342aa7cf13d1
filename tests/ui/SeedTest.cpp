// A window given a seed places its populations as the batch runner does with the same
// seed and settings: the counts it shows at chronon k are the batch table's row k.
#include <functional>
#include <string>
#include <vector>

#include "Ocean.h"
#include "Random.h"
#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

constexpr std::uint32_t TheSeed = 20240611;
constexpr int Chronons = 120;

struct Row {
    std::int32_t chronon, fish, sharks;
};

// The batch runner's table for these rules: placement, then settle, a row, advance, until
// the extinction rule fires or the table is long enough.
std::vector<Row> BatchTable(std::uint32_t seed, const Rules& rules, int chronons) {
    MersenneRandom random(seed);
    Ocean ocean(random, rules);
    ocean.Populate();
    std::vector<Row> rows;
    for (int i = 0; i < chronons; ++i) {
        ocean.Settle();
        rows.push_back({ocean.Chronon(), ocean.FishCount(), ocean.SharkCount()});
        ocean.Advance();
        if (ocean.ExtinctionRuleFired()) {
            break;
        }
    }
    return rows;
}

class SeedTest : public WindowFixture {
protected:
    std::optional<std::uint32_t> Seed() const override { return TheSeed; }

    // The labels show row 1 after the placement, again after the first single step (which
    // shows the state before it), and row k after step k from then on.
    void ExpectStepsShow(const std::vector<Row>& table, const std::string& what) {
        ASSERT_GE(table.size(), 20u) << what;
        for (std::size_t k = 0; k < table.size(); ++k) {
            if (k > 0 || world().Chronon == 1) {
                stepButton()->click();
            }
            const Row& row = table[k];
            ASSERT_EQ(chrononLabel()->text(), QStringLiteral("Chronons %1").arg(row.chronon))
                << what;
            ASSERT_EQ(fishLabel()->text(), QStringLiteral("Fish %1").arg(row.fish))
                << what << " at chronon " << row.chronon;
            ASSERT_EQ(sharkLabel()->text(), QStringLiteral("Sharks %1").arg(row.sharks))
                << what << " at chronon " << row.chronon;
        }
    }
};

TEST_F(SeedTest, TheFirstPopulationIsTheBatchRunnersWithTheSameSeed) {
    ExpectStepsShow(BatchTable(TheSeed, Rules{}, Chronons), "the first placement");
}

// Other settings, given in the edits and check boxes, then "Initial situation" (the button
// or the menu's "Random starting position"): each placement starts the generator again, so
// the same run comes out every time, the batch runner's with those settings.
TEST_F(SeedTest, EveryInitialSituationIsTheBatchRunnersWithTheSameSeedAndSettings) {
    struct Case {
        const char *fishPercent, *sharkPercent, *fishBreed, *sharkBreed, *fasting;
        bool variant2;
        std::function<void(SeedTest&)> placeAgain;
    };
    const auto button = [](SeedTest& t) { t.newSituationButton()->click(); };
    const auto menu = [](SeedTest& t) { t.randomStartItem()->trigger(); };
    const std::vector<Case> cases = {
        {"50", "3", "6", "12", "3", false, button},
        {"30", "10", "4", "9", "2", true, button},
        {"30", "10", "4", "9", "2", true, menu},
        {"80", "5", "3", "20", "5", false, menu},
    };
    for (const Case& c : cases) {
        fishPercentEdit()->setText(c.fishPercent);
        sharkPercentEdit()->setText(c.sharkPercent);
        fishBreedEdit()->setText(c.fishBreed);
        sharkBreedEdit()->setText(c.sharkBreed);
        fastingEdit()->setText(c.fasting);
        variant2Box()->setChecked(c.variant2);
        const std::string what = std::string("fish ") + c.fishPercent + " %, sharks " +
                                 c.sharkPercent + " %, breeding " + c.fishBreed + "/" +
                                 c.sharkBreed + ", fasting " + c.fasting +
                                 (c.variant2 ? ", variant 2" : "");
        const std::vector<Row> table = BatchTable(TheSeed, rules(), Chronons);
        c.placeAgain(*this);
        ExpectStepsShow(table, what);
        // A run in between does not change where the next placement starts from.
        DuringRun([&] { PressF2(); }, [&] { PressF2(); });
        c.placeAgain(*this);
        ExpectStepsShow(table, what + ", placed again after a run");
    }
}

}  // namespace
}  // namespace kelvane::testing
