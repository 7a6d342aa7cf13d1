#pragma once

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvane {

// Where a plot came from, carried in the file itself so that it stays with the picture
// when the picture travels alone: the program, the base seed, the stop rule, the plan's
// size and the options that re-make it. Each format keeps it where its readers look:
// PNG in text chunks (iTXt, UTF-8; `exiftool`, `identify -verbose`), PDF in the document
// information (Title, Creator, and the items in Subject), SVG in <title>, <desc> and
// <metadata>.
struct PlotMetadata {
    std::string title;
    std::string software;                                    // "kelvane-batch 0.1.0"
    std::vector<std::pair<std::string, std::string>> items;  // e.g. {"Base seed", "42"}

    bool Empty() const { return title.empty() && software.empty() && items.empty(); }
    // "Base seed: 42\nStop rule: ...": the items as lines, for the one-text places.
    std::string Lines() const;
};

// The PNG file `png` with the metadata as iTXt chunks right after its header chunk.
// A text that is not a PNG file is returned as it is.
std::string PngWithMetadata(const std::string& png, const PlotMetadata& metadata);
// The SVG text with <title>, <desc> and <metadata> as the first children of <svg>.
std::string SvgWithMetadata(const std::string& svg, const PlotMetadata& metadata);
// Sets a PDF surface's document information; call before the surface is finished.
void SetPdfMetadata(cairo_surface_t* surface, const PlotMetadata& metadata);

}  // namespace kelvane
