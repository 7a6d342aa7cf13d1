#pragma once

#include <optional>
#include <string>

namespace kelvane {

// The size a figure takes on paper and the size of its smallest type, for charts that go
// into a paper as they are: every text of a chart drawn at this size is at least `fontSize`
// points, and its layout (ticks, legends) adapts to the room instead of shrinking type.
struct FigureSize {
    double width = 0;     // points (1/72 inch)
    double height = 0;    // points
    double fontSize = 7;  // points: the smallest text; journals ask for 6 to 8

    static constexpr double kPointsPerMillimetre = 72 / 25.4;
    static constexpr double kDefaultFontSize = 7;
    static constexpr double kSmallestFont = 4;
    static constexpr double kLargestFont = 36;
    // Room for a chart: at least this many of its smallest type across and down.
    static constexpr double kWidthInType = 20;
    static constexpr double kHeightInType = 14;
};

// The sizes --plot-size names, in millimetres: a journal's single and double column.
struct NamedFigureSize {
    const char* name;
    double width;   // mm
    double height;  // mm
};
inline constexpr NamedFigureSize kNamedFigureSizes[] = {{"one-column", 85, 64},
                                                        {"two-column", 174, 100}};

// Reads --plot-size's WIDTHxHEIGHT in millimetres ("85x60", "85.5X60") or a name of
// kNamedFigureSizes, and --font-size's points, into a figure size; nothing, with the reason
// in `problem`, for a value it cannot read or a size too small for its type.
std::optional<FigureSize> ParseFigureSize(const std::string& size, double fontSize,
                                          std::string& problem);

}  // namespace kelvane
