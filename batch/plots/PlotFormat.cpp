/*
 * Maps a path's extension to the PNG, PDF or SVG format, whatever its case, and yields nothing for
 * any other name.
 */
#include "PlotFormat.h"

#include <algorithm>
#include <cctype>

namespace kelvane {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) {
        return false;
    }
    // Compares from the end and lowers only the path's characters, so `end` must be given in lower
    // case; ".PNG" matches ".png".
    return std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char lower, char c) {
        return std::tolower(static_cast<unsigned char>(c)) == lower;
    });
}

}  // namespace

std::optional<PlotFormat> PlotFormatOf(const std::string& path) {
    if (EndsWith(path, ".png")) {
        return PlotFormat::Png;
    }
    if (EndsWith(path, ".pdf")) {
        return PlotFormat::Pdf;
    }
    if (EndsWith(path, ".svg")) {
        return PlotFormat::Svg;
    }
    return std::nullopt;
}

}  // namespace kelvane
