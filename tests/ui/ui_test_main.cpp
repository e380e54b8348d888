// Entry point of the widget tests: one QApplication on Qt's offscreen platform for every test,
// so that they run without a display (also when CTest lists them at build time). The offscreen
// screen is a desktop's 1920 x 1200 rather than the platform's 800 x 600, so that the window
// keeps its designed size there.
#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "ui/ui_harness.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", velinor::test::OffscreenPlatform().c_str());
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
