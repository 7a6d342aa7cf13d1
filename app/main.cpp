// The program entry: the application object and the one window.
//
// The window reads no settings. The command line answers only --help and --version (for
// users, the manual page and packaging tools); they are handled before any display is
// opened, so both work on a machine without one. Qt's own options (-platform, -style, ...)
// are taken by QApplication; any other argument is ignored, as it always was: the window
// starts from the built-in defaults whatever a launcher passes it.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <cstdio>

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
    "\n"
    "Qt's standard options, such as -platform and -style, are accepted as well.\n";

}  // namespace

int main(int argc, char* argv[]) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    parser.addOption(help);
    parser.addOption(version);

    // Before QApplication, so that both answers need no display. Unknown options (Qt's
    // own among them, which QApplication takes later) are no error here.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    parser.parse(arguments);
    if (parser.isSet(help)) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("kelvane %s\n", KELVANE_VERSION);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvane"));
    QApplication::setApplicationVersion(QStringLiteral(KELVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(KELVANE_DESKTOP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelvane/kelvane.png")));

    kelvane::Tfkelvane fkelvane;
    fkelvane.show();
    return QApplication::exec();
}
