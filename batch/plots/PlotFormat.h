#pragma once

#include <optional>
#include <string>

namespace kelvane {

// The file formats a plot is written in; the file's extension chooses.
enum class PlotFormat { Png, Pdf, Svg };

// The format named by the extension of `path` (".png", ".pdf", ".svg", any case), or
// nothing for any other name.
std::optional<PlotFormat> PlotFormatOf(const std::string& path);

}  // namespace kelvane
