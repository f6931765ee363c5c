/*
 * Starts a QCoreApplication, lets gtest take its flags, calls reportSkips, then runs every test.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "../support/SkipReport.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    velmora::test::reportSkips();
    return RUN_ALL_TESTS();
}
