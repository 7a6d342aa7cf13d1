// The program entry: the application object, the one window and, when asked for, the
// population graph beside it.
//
// The command line is read before any display is opened (WindowOptions), so that --help,
// --version and a refused value work on a machine without one. Qt's own options
// (-platform, -style, ...) are taken by QApplication; whatever it leaves that the program
// does not know is refused then.

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <memory>

#include "WindowOptions.h"
#include "ukelvane_eng.h"

namespace {

constexpr const char* HelpText =
    "Usage: kelvane [options]\n"
    "Opens the Kelvane window: fish and sharks on a 72 x 72 ocean whose edges wrap\n"
    "around. The starting population, the rules and the runs are set in the window;\n"
    "every start begins from the built-in defaults. kelvane-batch runs the same ocean\n"
    "without a window.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "  --seed N       place the first population and every \"Initial situation\" from a\n"
    "                 generator seeded with N (0..4294967295), as kelvane-batch --seed N\n"
    "                 does: with the same settings the window shows the batch table's\n"
    "                 counts, chronon by chronon (default: seeded from the clock)\n"
    "  --graph        open the population graph beside the window: fish and sharks\n"
    "                 against chronon and sharks against fish, live, for the current run,\n"
    "                 with the seed to replay it and the saving of the field, the graph\n"
    "                 and the counts\n"
    "  --zoom N       draw the windows and every pixel in them N times larger (1..4),\n"
    "                 for a projector (default: 1)\n"
    "\n"
    "Keys: F2 runs and stops, Space steps, Esc closes, in the window and in the graph\n"
    "(Esc there closes the graph alone); Ctrl+G opens the graph again or raises it.\n"
    "\n"
    "Qt's standard options, such as -platform and -style, are accepted as well.\n"
    "An unknown option, or a value an option refuses, prints one line naming it and exits\n"
    "with code 2.\n";

}  // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const kelvane::WindowOptions options = kelvane::WindowOptions::Read(arguments);
    if (options.help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kelvane %s\n", KELVANE_VERSION);
        return 0;
    }
    if (!options.refusal.isEmpty()) {
        std::fprintf(stderr, "kelvane: %s\n", options.refusal.toLocal8Bit().constData());
        return 2;
    }

    if (options.zoom > 1) {
        // Qt scales the windows, their layout and every pixel drawn in them as one.
        qputenv("QT_SCALE_FACTOR", QByteArray::number(options.zoom));
    }
    QApplication application(argc, argv);
    const QString leftover = kelvane::WindowOptions::Leftover(QApplication::arguments());
    if (!leftover.isEmpty()) {
        std::fprintf(stderr, "kelvane: %s\n", leftover.toLocal8Bit().constData());
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("kelvane"));
    // No display name: Qt would add it to every window title ("Kelvane: population graph —
    // Kelvane"); the windows' titles name the program themselves.
    QApplication::setApplicationVersion(QStringLiteral(KELVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(KELVANE_DESKTOP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelvane/kelvane.png")));

    kelvane::Tfkelvane fkelvane(options.seed);
    fkelvane.show();
    if (options.graph) {
        fkelvane.OpenPopulationGraph();
    }
    return QApplication::exec();
}
