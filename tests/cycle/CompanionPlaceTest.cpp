// Where the population graph stands beside the main window: clear of it where the screen
// has room on some side, shrunk to that room, and on a screen too small never over the
// side panel.
#include <gtest/gtest.h>

#include "CompanionPlace.h"

namespace kelvane {
namespace {

// The main window's frame at its designed place (241, 47) under a window manager that
// adds a 1-pixel border and a 22-pixel title bar; the side panel is its right 203 pixels.
constexpr ScreenBox MainFrame{241, 47, 773, 595};
constexpr ScreenBox SidePanel{811, 47, 203, 595};

CompanionRoom Room(ScreenBox screen, ScreenBox main = MainFrame, ScreenBox panel = SidePanel) {
    return {main, panel, screen, 642, 574, 422, 324, 8};
}

bool Within(const ScreenBox& box, const ScreenBox& screen) {
    return box.left >= screen.left && box.top >= screen.top && box.Right() <= screen.Right() &&
           box.Bottom() <= screen.Bottom();
}

TEST(CompanionPlaceTest, StandsClearOfTheWindowWhereTheScreenHasRoom) {
    struct Case {
        const char* screen;
        CompanionRoom room;
        ScreenBox expected;
    };
    const Case cases[] = {
        // Room on the right for the whole graph.
        {"1920 x 1080", Room({0, 0, 1920, 1080}), {1022, 47, 642, 574}},
        // Neither side has its least width; below there is room for a lower graph.
        {"1280 x 1024", Room({0, 0, 1280, 1024}), {241, 650, 642, 374}},
        // The window moved to the right edge: on the left, full size.
        {"1920 x 1080, window on the right",
         Room({0, 0, 1920, 1080}, {1140, 47, 773, 595}, {1710, 47, 203, 595}),
         {490, 47, 642, 574}},
        // A second screen to the right of the first: its own coordinates.
        {"second screen",
         Room({1920, 0, 1920, 1080}, {2161, 47, 773, 595}, {2731, 47, 203, 595}),
         {2942, 47, 642, 574}},
        // Room on the left only for a narrower graph, wider than the least.
        {"narrow room on the left",
         Room({0, 0, 1300, 700}, {520, 47, 773, 595}, {1090, 47, 203, 595}),
         {0, 47, 512, 574}},
    };
    for (const Case& c : cases) {
        const ScreenBox place = PlaceCompanion(c.room);
        EXPECT_EQ(place, c.expected) << c.screen;
        EXPECT_EQ(place.Overlap(c.room.main), 0) << c.screen;
        EXPECT_TRUE(Within(place, c.room.screen)) << c.screen;
    }
}

TEST(CompanionPlaceTest, OnATooSmallScreenCoversTheFieldLeastAndNeverTheSidePanel) {
    for (const ScreenBox screen :
         {ScreenBox{0, 0, 1024, 768}, ScreenBox{0, 0, 1100, 700}, ScreenBox{0, 0, 800, 600}}) {
        const CompanionRoom room = Room(screen);
        const ScreenBox place = PlaceCompanion(room);
        const std::string name =
            std::to_string(screen.width) + " x " + std::to_string(screen.height);
        EXPECT_EQ(place.Overlap(SidePanel), 0) << name;
        EXPECT_GE(place.width, room.leastWidth) << name;
        EXPECT_GE(place.height, room.leastHeight) << name;
        EXPECT_TRUE(Within(place, screen)) << name;
        // No place of the least size covers less of the window.
        for (int left = screen.left; left + room.leastWidth <= screen.Right(); left += 16) {
            for (int top = screen.top; top + room.leastHeight <= screen.Bottom(); top += 16) {
                const ScreenBox other{left, top, room.leastWidth, room.leastHeight};
                if (other.Overlap(SidePanel) == 0) {
                    EXPECT_LE(place.Overlap(MainFrame), other.Overlap(MainFrame))
                        << name << ": " << left << ", " << top;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvane
