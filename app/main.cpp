#include <QApplication>
#include <QIcon>

#include "ukelvane_eng.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelvane/kelvane.png")));

    kelvane::Tfkelvane fkelvane;
    fkelvane.show();
    return QApplication::exec();
}
