#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

// The window tests run on the offscreen platform, whatever the environment says, so that
// activation, exposure and focus behave the same on every machine.
int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform reports each fixed-size window it cannot size, and each popup
    // it cannot raise or give the keyboard to; that is noise.
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.contains(QLatin1String("propagateSizeHints")) &&
                !message.startsWith(QLatin1String("This plugin does not support"))) {
                standard(type, context, message);
            }
        });
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
