/*
 * Checks openInWordProcessor with an injected desktop call. An existing file is passed once, as
 * its local-file URL, and opened mirrors the call's answer. The returned path uses native
 * separators, and a refusal's message names it. A missing file never reaches the desktop call, and
 * its message still names the path.
 */
#include "docfill/Opener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace docfill::test {
namespace {

TEST(Opener, HandsTheFileToTheDesktopAndSaysWhereItIsWhenThatFails)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("57.docx");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    for (const bool desktopAccepts : {true, false}) {
        std::vector<QUrl> calls;
        const OpenResult r = openInWordProcessor(file, [&](const QUrl &url) {
            calls.push_back(url);
            return desktopAccepts;
        });
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], QUrl::fromLocalFile(file));
        EXPECT_EQ(r.opened, desktopAccepts);
        EXPECT_EQ(r.filePath, QDir::toNativeSeparators(file));
        if (desktopAccepts)
            EXPECT_TRUE(r.message.isEmpty());
        else
            EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(file))) << r.message.toStdString();
    }

    // The lambda sets called, so any call would show.
    bool called = false;
    const OpenResult missing =
            openInWordProcessor(dir.filePath("58.docx"), [&](const QUrl &) { return called = true; });
    EXPECT_FALSE(called);
    EXPECT_FALSE(missing.opened);
    EXPECT_TRUE(missing.message.contains(QDir::toNativeSeparators(dir.filePath("58.docx"))));
}

} // namespace
} // namespace docfill::test
