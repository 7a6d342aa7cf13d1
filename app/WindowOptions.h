#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kelvane {

// What the window program's command line asks for. Read twice: once before the application
// object exists, so that --help, --version and a refused value need no display, and once
// more on the arguments the application object leaves after taking Qt's own options
// (-platform, -style, ...), to refuse whatever is left unknown (Leftover).
//
// Known: -h/--help, --version, --seed N (N a whole number 0..4294967295, given once, as
// "--seed N" or "--seed=N"), --graph and --zoom N (a whole number 1..4, given once).
struct WindowOptions {
    bool help = false;
    bool version = false;
    bool graph = false;
    std::optional<std::uint32_t> seed;  // without it the window seeds from the clock
    int zoom = 1;                       // every pixel of the windows drawn zoom x zoom times
    QString refusal;  // the one line that refuses the command line, naming the option; or empty

    static constexpr int MaxZoom = 4;

    // Reads the known options; unknown ones are left for the second reading.
    static WindowOptions Read(const QStringList& arguments);
    // The line refusing the first argument left that is no option of the program (an unknown
    // option, or a word that belongs to none), or empty. `arguments` are those the
    // application object left, the program's name first.
    static QString Leftover(const QStringList& arguments);
};

}  // namespace kelvane
