// main() for the GoogleTest executables: a QApplication on the offscreen
// platform, so tests can use Qt freely and never need a display.

#include <QApplication>
#include <gtest/gtest.h>

#include "SkipReport.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    velmora::test::reportSkips();
    return RUN_ALL_TESTS();
}
