/*
 * Checks the main window from creation through its first showing: the population exists before the
 * window is shown, and the first showing draws that same population at chronon 1. Repaints and a
 * later activation never advance the world, and equal seeds place equal populations.
 */
#include <QEvent>

#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

class StartUpTest : public WindowFixture {
protected:
    // SetUp then only constructs the window, so each test chooses whether and when Show runs.
    bool ShowOnSetUp() const override { return false; }
};

TEST_F(StartUpTest, CreationPlacesThePopulationWithoutShowingIt) {
    EXPECT_EQ(world().Chronon, 1);
    EXPECT_FALSE(flags().StepRequested);
    EXPECT_TRUE(drawing().GuideLines);
    EXPECT_TRUE(flags().Halted);
    EXPECT_FALSE(window->renderer().HasPicture());
    int fish = 0;
    int sharks = 0;
    // The field edge is 72, the size the field label reports once the window is shown.
    for (int x = 1; x <= 72; ++x) {
        for (int y = 1; y <= 72; ++y) {
            fish += world().FishNow[At(x, y)] != 0;
            sharks += world().SharkNow[At(x, y)] != 0;
        }
    }
    // The seed comes from the clock here, so only these counts are fixed, not where the animals
    // stand.
    EXPECT_EQ(fish, 2592);
    EXPECT_EQ(sharks, 155);
    EXPECT_EQ(chrononLabel()->text(), "Chronons");
    EXPECT_EQ(fieldLabel()->text(), "Game field");
    EXPECT_EQ(fishLabel()->text(), "Fish");
    EXPECT_EQ(sharkLabel()->text(), "Sharks");
}

TEST_F(StartUpTest, TheFirstShowingShowsChronon1WithThePopulationPlacedAtCreation) {
    // Copied before Show, so the cell check proves that the first showing draws the population
    // placed at creation rather than a newly placed one.
    const World created = world();
    Show();
    EXPECT_EQ(drawing().CellSize, 7);
    ASSERT_TRUE(window->renderer().HasPicture());
    EXPECT_EQ(window->renderer().FieldBitmap().size(), QSize(569, 550));
    EXPECT_EQ(world().Chronon, 1);
    EXPECT_EQ(chrononLabel()->text(), "Chronons 1");
    EXPECT_EQ(fieldLabel()->text(), "Game field 72");
    EXPECT_EQ(fishLabel()->text(), "Fish 2592");
    EXPECT_EQ(sharkLabel()->text(), "Sharks 155");
    ASSERT_EQ(PB1()->Picture().size(), QSize(569, 550));
    for (int x = 1; x <= 72; ++x) {
        for (int y = 1; y <= 72; ++y) {
            // A cell holding both a fish and a shark is expected blue, since the fish test comes
            // first.
            const QRgb expected = created.FishNow[At(x, y)] != 0    ? Blue
                                  : created.SharkNow[At(x, y)] != 0 ? DarkRed
                                                                    : White;
            ASSERT_EQ(ShownCell(x, y), expected) << "cell " << x << "," << y;
        }
    }
}

TEST_F(StartUpTest, RepaintsNeverChangeTheChronon) {
    Show();
    for (int i = 0; i < 3; ++i) {
        // Each round sends an expose of the whole window, forces a repaint and processes events;
        // none of them may run a step.
        QExposeEvent exposure(QRegion(0, 0, window->width(), window->height()));
        QCoreApplication::sendEvent(window->windowHandle(), &exposure);
        window->repaint();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(world().Chronon, 1);
    EXPECT_EQ(chrononLabel()->text(), "Chronons 1");
}

TEST_F(StartUpTest, AnotherActivationMakesOneFreshPictureThatTheNextCycleFills) {
    Show();
    // copy() gives a snapshot that later changes to PB1's picture cannot alter.
    const QImage shown = PB1()->Picture().copy();
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activation);
    ASSERT_TRUE(window->renderer().HasPicture());
    const QImage& fresh = window->renderer().FieldBitmap();
    EXPECT_EQ(fresh.size(), QSize(569, 550));
    // Setting the alpha byte makes the comparison look at the colour only.
    EXPECT_EQ(fresh.pixel(300, 300) | 0xFF000000u, White);
    EXPECT_EQ(PB1()->Picture(), shown);  // the screen keeps what was shown
    window->PB1P();
    EXPECT_EQ(PB1()->Picture(), shown);
}

TEST_F(StartUpTest, TwoStartsWithTheSameSeedPlaceTheSamePopulation) {
    window->Reseed(4242);
    Show();
    window->button3click();
    const World first = world();
    Tfkelvane second;
    second.Reseed(4242);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    second.button3click();
    EXPECT_EQ(second.ocean().world().FishNow, first.FishNow);
    EXPECT_EQ(second.ocean().world().SharkNow, first.SharkNow);
}

}  // namespace
}  // namespace kelvane::testing
