#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kelvane {

// What the window program's command line asks for. Read before the application object
// exists, so that --help, --version and a refused option need no display.
//
// Known: -h/--help, --version, --seed N (N a whole number 0..4294967295, given once, as
// "--seed N" or "--seed=N") and --graph. Every other argument is left alone: Qt's own
// options are taken by the application object later, anything else is ignored, as a
// launcher may pass what it likes.
struct WindowOptions {
    bool help = false;
    bool version = false;
    bool graph = false;
    std::optional<std::uint32_t> seed;  // without it the window seeds from the clock
    QString refusal;  // the one line that refuses the command line, naming the option; or empty

    static WindowOptions Read(const QStringList& arguments);
};

}  // namespace kelvane
