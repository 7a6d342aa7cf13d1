#include "CompanionPlace.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kelvane {

long long ScreenBox::Overlap(const ScreenBox& other) const {
    const long long across = std::min(Right(), other.Right()) - std::max(left, other.left);
    const long long down = std::min(Bottom(), other.Bottom()) - std::max(top, other.top);
    return across > 0 && down > 0 ? across * down : 0;
}

namespace {

// `start` moved so that `length` pixels from it stay within low .. high, where they fit.
int Within(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

// The four places beside the main window, each as large as the room on its side allows
// (at most the wanted size), in the order they are preferred.
std::vector<ScreenBox> Beside(const CompanionRoom& room) {
    const ScreenBox& main = room.main;
    const ScreenBox& screen = room.screen;
    const int width = std::min(room.wantedWidth, screen.width);
    const int height = std::min(room.wantedHeight, screen.height);
    const auto across = [&](int space) { return std::max(0, std::min(width, space)); };
    const auto down = [&](int space) { return std::max(0, std::min(height, space)); };
    const int top = Within(main.top, height, screen.top, screen.Bottom());
    const int left = Within(main.left, width, screen.left, screen.Right());

    const int rightWidth = across(screen.Right() - main.Right() - room.gap);
    const int leftWidth = across(main.left - room.gap - screen.left);
    const int belowHeight = down(screen.Bottom() - main.Bottom() - room.gap);
    const int aboveHeight = down(main.top - room.gap - screen.top);
    return {
        {std::min(main.Right() + room.gap, screen.Right() - rightWidth), top, rightWidth, height},
        {std::max(main.left - room.gap - leftWidth, screen.left), top, leftWidth, height},
        {left, std::min(main.Bottom() + room.gap, screen.Bottom() - belowHeight), width,
         belowHeight},
        {left, std::max(main.top - room.gap - aboveHeight, screen.top), width, aboveHeight},
    };
}

}  // namespace

ScreenBox PlaceCompanion(const CompanionRoom& room) {
    // Where it stands clear of the main window: the place that keeps most of its size.
    std::optional<ScreenBox> best;
    for (const ScreenBox& box : Beside(room)) {
        const bool usable = box.width >= room.leastWidth && box.height >= room.leastHeight;
        if (usable && box.Overlap(room.main) == 0 &&
            (!best || static_cast<long long>(box.width) * box.height >
                          static_cast<long long>(best->width) * best->height)) {
            best = box;
        }
    }
    if (best) {
        return *best;
    }
    // No room anywhere: the least size where it covers least of the main window, never
    // the side panel. The covered area is the product of the covered width and height,
    // each least at a position where an edge meets an edge of the screen, of the window or
    // of the panel, so those positions are all that need trying.
    const ScreenBox& main = room.main;
    const ScreenBox& screen = room.screen;
    const int width = room.leastWidth;
    const int height = room.leastHeight;
    const int lefts[] = {screen.left, screen.Right() - width, main.left - room.gap - width,
                         main.Right() + room.gap, room.sidePanel.left - room.gap - width};
    const int tops[] = {screen.top, screen.Bottom() - height, main.top - room.gap - height,
                        main.Bottom() + room.gap, main.top};
    long long leastCovered = 0;
    for (const int top : tops) {
        for (const int left : lefts) {
            const ScreenBox box{Within(left, width, screen.left, screen.Right()),
                                Within(top, height, screen.top, screen.Bottom()), width, height};
            if (box.Overlap(room.sidePanel) == 0 && (!best || box.Overlap(main) < leastCovered)) {
                best = box;
                leastCovered = box.Overlap(main);
            }
        }
    }
    if (best) {
        return *best;
    }
    return {room.screen.left, room.screen.top, room.leastWidth, room.leastHeight};
}

}  // namespace kelvane
