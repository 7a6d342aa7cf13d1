#pragma once

namespace kelvane {

// A rectangle on the screen in pixels; right and bottom are exclusive.
struct ScreenBox {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    // Pixels this box shares with `other`.
    long long Overlap(const ScreenBox& other) const;
    friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

// What the companion window's place is chosen from, all frames (title bar and border
// included) in the screen's coordinates.
struct CompanionRoom {
    ScreenBox main;       // the main window's frame
    ScreenBox sidePanel;  // the part of the main window that must never be covered
    ScreenBox screen;     // the screen's available area
    int wantedWidth = 0, wantedHeight = 0;  // the companion's frame at its full size
    int leastWidth = 0, leastHeight = 0;    // ... and at the smallest it is still usable
    int gap = 8;                            // between the two windows
};

// The companion's frame: beside the main window (right, left, below or above) on the side
// where it keeps most of its size, shrunk to the room there but never below its least
// size, overlapping nothing. On a screen with no such room it takes its least size where
// it covers least of the main window without covering the side panel (the part of the
// field next to it); failing that, the screen's top left corner.
ScreenBox PlaceCompanion(const CompanionRoom& room);

}  // namespace kelvane
