/*
 * Turns the --plot-size and --font-size values into a FigureSize in points, or into nothing with a
 * message in `problem`. A named size is looked up first, then WIDTHxHEIGHT in millimetres is
 * parsed. After that the font size is range-checked, and the figure must be at least kWidthInType
 * by kHeightInType lines of that type.
 */
#include "FigureSize.h"

#include <charconv>
#include <cmath>

namespace kelvane {

namespace {

// The whole text must be a finite positive number, so "85mm" fails because parsing stops before
// the end, and "0" or "-5" are refused.
std::optional<double> Millimetres(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::string Number(double value) {
    // Rounds to one decimal and drops trailing zeros and a bare point: 64 prints as "64", and 4.25
    // becomes 4.3.
    std::string text = std::to_string(std::round(value * 10) / 10);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::optional<FigureSize> ParseFigureSize(const std::string& size, double fontSize,
                                          std::string& problem) {
    std::optional<double> width;
    std::optional<double> height;
    for (const NamedFigureSize& named : kNamedFigureSizes) {
        if (size == named.name) {
            width = named.width;
            height = named.height;
        }
    }
    if (!width) {
        // The text splits at the first x or X, and a side that is not a number leaves that value
        // empty: in "85x60x2" the height part "60x2" fails.
        const std::size_t times = size.find_first_of("xX");
        if (times != std::string::npos) {
            width = Millimetres(size.substr(0, times));
            height = Millimetres(size.substr(times + 1));
        }
    }
    std::string names;
    for (const NamedFigureSize& named : kNamedFigureSizes) {
        names += std::string(names.empty() ? "" : ", ") + named.name + " (" + Number(named.width) +
                 "x" + Number(named.height) + ")";
    }
    if (!width || !height) {
        problem = "--plot-size takes WIDTHxHEIGHT in millimetres (e.g. 85x60) or one of " + names +
                  ", not '" + size + "'";
        return std::nullopt;
    }
    // The test is negated so that a NaN font size is refused as well.
    if (!(fontSize >= FigureSize::kSmallestFont && fontSize <= FigureSize::kLargestFont)) {
        problem = "--font-size takes points from " + Number(FigureSize::kSmallestFont) + " to " +
                  Number(FigureSize::kLargestFont) + ", not " + Number(fontSize);
        return std::nullopt;
    }
    FigureSize figure{*width * FigureSize::kPointsPerMillimetre,
                      *height * FigureSize::kPointsPerMillimetre, fontSize};
    // Example: at 7 pt the figure needs 140 × 98 pt, about 49.4 × 34.6 mm, which the message
    // rounds up to 50x35.
    if (figure.width < FigureSize::kWidthInType * fontSize ||
        figure.height < FigureSize::kHeightInType * fontSize) {
        const double smallestWidth =
            FigureSize::kWidthInType * fontSize / FigureSize::kPointsPerMillimetre;
        const double smallestHeight =
            FigureSize::kHeightInType * fontSize / FigureSize::kPointsPerMillimetre;
        problem = "--plot-size " + size + " leaves no room for a chart in " + Number(fontSize) +
                  " pt type: give at least " + Number(std::ceil(smallestWidth)) + "x" +
                  Number(std::ceil(smallestHeight)) + " mm, or a smaller --font-size";
        return std::nullopt;
    }
    return figure;
}

}  // namespace kelvane
