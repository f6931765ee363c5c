#include "platform/BusyCursor.h"
#include "platform/FormExists.h"
#include "platform/VersionInfo.h"
#include "velmora_version.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(FormExists, TracksTheWindowsLife)
{
    QPointer<QDialog> form;
    EXPECT_FALSE(FormExists(form));
    EXPECT_FALSE(FormExists(static_cast<QWidget *>(nullptr)));

    form = new QDialog;
    EXPECT_TRUE(FormExists(form));
    QWidget *raw = form.data();
    EXPECT_TRUE(FormExists(raw));

    delete form.data();
    EXPECT_FALSE(FormExists(form));
    EXPECT_FALSE(FormExists(raw)); // dangling address, never dereferenced
}

TEST(BusyCursor, RestoresThePreviousCursorAlsoOnThrow)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        BusyCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            BusyCursor inner;
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr); // nested guard keeps the outer one
        throw std::runtime_error("refused");
    } catch (const std::runtime_error &) { }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(VersionInfo, ProgramFileCarriesTheBuildsVersion)
{
    const VersionInfo linked = VersionInfo::current();
    EXPECT_EQ(linked.productVersion(), QStringLiteral(VELMORA_VERSION_STRING));
    EXPECT_EQ(linked.fileVersion(),
              QStringLiteral(VELMORA_VERSION_STRING) + QStringLiteral(".") + QString::number(VELMORA_VERSION_BUILD));
    EXPECT_EQ(linked.productName(), QStringLiteral("Velmora"));

    // read back from the executable on disk, as the about window does
    const VersionInfo onDisk = VersionInfo::fromFile(QCoreApplication::applicationFilePath());
    EXPECT_EQ(onDisk.values(), linked.values());
    EXPECT_TRUE(VersionInfo::fromFile(QStringLiteral("/nonexistent/velmora")).isEmpty());
}

TEST(VersionInfo, CutOrForeignBlocksGiveNothingOrWhatIsComplete)
{
    const char good[] = "VELMORA-VERSION-BLOCK\0A=1\0B=2\0\0";
    EXPECT_EQ(VersionInfo::parse(good, sizeof(good)).values().size(), 2);
    EXPECT_EQ(VersionInfo::parse(good, 28).values().size(), 1); // cut inside "B=2"
    const char foreign[] = "SOMETHING-ELSE\0A=1\0\0";
    EXPECT_TRUE(VersionInfo::parse(foreign, sizeof(foreign)).isEmpty());
}

} // namespace
