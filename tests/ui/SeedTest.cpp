// A window given a seed places its populations as the batch runner does with the same
// seed and settings: the counts it shows at chronon k are the batch table's row k.
#include <QDir>
#include <QFile>
#include <QProcess>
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

// The batch runner itself, not a restatement of it: the table kelvane-batch prints for the
// seed and settings is what the window shows, row by row.
TEST_F(SeedTest, ShowsTheTableTheBatchRunnerPrints) {
    QProcess batch;
    batch.start(QStringLiteral(KELVANE_BATCH),
                {QStringLiteral("--seed"), QString::number(TheSeed), QStringLiteral("--chronons"),
                 QString::number(Chronons), QStringLiteral("--fish-breed"), QStringLiteral("4"),
                 QStringLiteral("--shark-breed"), QStringLiteral("9"), QStringLiteral("--quiet")});
    ASSERT_TRUE(batch.waitForFinished(60000)) << batch.errorString().toStdString();
    ASSERT_EQ(batch.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(batch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_EQ(lines.front(), QStringLiteral("chronon,fish,sharks"));
    std::vector<Row> table;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(',');
        ASSERT_EQ(cells.size(), 3) << lines[i].toStdString();
        table.push_back({cells[0].toInt(), cells[1].toInt(), cells[2].toInt()});
    }
    fishBreedEdit()->setText("4");
    sharkBreedEdit()->setText("9");
    newSituationButton()->click();
    ExpectStepsShow(table, "kelvane-batch's table");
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

// A population drawn without --seed, after an "Initial situation" with other settings: the
// counts saved from the graph name the seed and the kelvane-batch command of the run, and
// that command prints the saved table, row for row.
using ReplayTest = WindowFixture;

TEST_F(ReplayTest, TheSavedCountsAreTheTableOfTheirReplayCommand) {
    fishBreedEdit()->setText("4");
    sharkBreedEdit()->setText("9");
    newSituationButton()->click();
    for (int step = 0; step < 30; ++step) {
        stepButton()->click();
    }
    const QString path =
        QDir(QDir::tempPath())
            .filePath(
                QStringLiteral("kelvane-replay-%1.csv").arg(QCoreApplication::applicationPid()));
    QString error;
    ASSERT_TRUE(window->SaveCounts(path, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    file.remove();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].section(',', 0, 0),
              QStringLiteral("# kelvane --seed %1").arg(window->PopulationSeed()));
    const QString prefix = QStringLiteral("# kelvane-batch ");
    ASSERT_TRUE(lines[1].startsWith(prefix)) << lines[1].toStdString();
    QStringList arguments = lines[1].mid(prefix.size()).split(' ');
    arguments << QStringLiteral("--quiet");
    EXPECT_TRUE(arguments.contains(QStringLiteral("--fish-breed")));

    QProcess batch;
    batch.start(QStringLiteral(KELVANE_BATCH), arguments);
    ASSERT_TRUE(batch.waitForFinished(60000)) << batch.errorString().toStdString();
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    const QStringList table =
        QString::fromUtf8(batch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.mid(2), table);
    EXPECT_EQ(table.size(), 31) << "the header and chronons 1 to 30";
}

}  // namespace
}  // namespace kelvane::testing
