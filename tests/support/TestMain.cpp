// main() for the GoogleTest executables: a QApplication on the offscreen
// platform, so tests can use Qt freely and never need a display.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "SkipReport.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // What a run writes to the user's data folder (the automatic copies of a
    // database among it) stays in a folder of the test process.
    QTemporaryDir userData;
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME") && userData.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    velmora::test::reportSkips();
    return RUN_ALL_TESTS();
}
