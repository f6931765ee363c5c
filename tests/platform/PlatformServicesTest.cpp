#include "platform/BusyCursor.h"
#include "platform/FormExists.h"
#include "platform/QtTranslations.h"
#include "platform/VersionInfo.h"
#include "velmora_version.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// Qt's own buttons and dialogs speak Portuguese once the translations are
// in; a folder without them leaves English and says so.
TEST(QtTranslations, QtsOwnTextsInBrazilianPortuguese)
{
    auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        return std::pair {box.button(QDialogButtonBox::Cancel)->text(), box.button(QDialogButtonBox::Open)->text()};
    };
    const auto english = cancelText();
    EXPECT_EQ(english.first, QStringLiteral("Cancel"));

    QTemporaryDir empty;
    EXPECT_EQ(InstallQtTranslations(*QCoreApplication::instance(), empty.path()), nullptr);
    EXPECT_EQ(cancelText(), english);

    QTranslator *t = InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(t, nullptr) << "qt6-translations-l10n";
    const auto portuguese = cancelText();
    EXPECT_EQ(portuguese.first, QStringLiteral("Cancelar"));
    EXPECT_EQ(QString(portuguese.second).remove(QLatin1Char('&')), QStringLiteral("Abrir"));
    QCoreApplication::removeTranslator(t);
    delete t;
    EXPECT_EQ(cancelText(), english);
}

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

TEST(ReadVersionInfo, LinesOfAFullBlockOfOneWithoutCommentsAndOfNone)
{
    QStringList full;
    ASSERT_TRUE(ReadVersionInfo(QStringLiteral(VERSION_FIXTURE_FULL), full));
    EXPECT_EQ(full, (QStringList {"Empresa..........................: Empresa Teste Ltda",
                                  "Descricao........................: Programa de teste",
                                  "Compilacao...........: 2.3.4.5", "Nome Interno...................: teste",
                                  "Copyright..........................: Copyright (C) Teste",
                                  "Nome Original do Arquivo.: teste.bin",
                                  "Produto.............................: Produto Teste",
                                  "Versao do Sistema............: 2.3.4", "Comentarios...............:: Revisão abc123",
                                  "Plataforma (OS): Linux", "Tipo de Arquivo: Aplicacao"}));

    // Without "Comments" the lines after it move up; the pre-release flag gives the attribute line.
    QStringList noComments;
    ASSERT_TRUE(ReadVersionInfo(QStringLiteral(VERSION_FIXTURE_NO_COMMENTS), noComments));
    ASSERT_EQ(noComments.size(), 11);
    EXPECT_EQ(noComments[7], "Versao do Sistema............: 2.3.4");
    EXPECT_EQ(noComments[8], "Atributos: *Pre-Release Build* ");
    EXPECT_EQ(noComments[9], "Plataforma (OS): Linux");

    // A file without version data answers no and keeps what the list held; a missing file empties it.
    QStringList none {"antes"};
    QTemporaryFile text;
    ASSERT_TRUE(text.open());
    text.write("no version here\n");
    text.close();
    const QString script = text.fileName();
    EXPECT_FALSE(ReadVersionInfo(script, none));
    EXPECT_EQ(none, QStringList {"antes"});
    EXPECT_FALSE(ReadVersionInfo(QStringLiteral("/bin/true"), none)); // an ELF file without the block
    EXPECT_EQ(none, QStringList {"antes"});
    EXPECT_FALSE(ReadVersionInfo(QStringLiteral("/nonexistent/velmora"), none));
    EXPECT_TRUE(none.isEmpty());
}

TEST(ReadVersionInfo, FixedBlockTexts)
{
    struct Case
    {
        const char *os, *type, *subtype, *flags;
        QStringList tail;
    } cases[] = {
            {"4", "1", "0", "0", {"Plataforma (OS): Win32 API", "Tipo de Arquivo: Aplicacao"}},
            {"262148",
             "2",
             "0",
             "1",
             {"Atributos: *Debug* ", "Plataforma (OS): Win32 API", "Tipo de Arquivo: Dynamic-Link Lib."}},
            {"65537",
             "3",
             "4",
             "0",
             {"Plataforma (OS): 16-bit Windows sob MS-DOS", "Tipo de Arquivo: Device driver - Driver de Vídeo"}},
            {"0",
             "4",
             "3",
             "44",
             {"Atributos: *Special Build* *Private Build* *Patched* ", "Plataforma (OS): Desconhecido",
              "Tipo de Arquivo: Fonte - Fonte TrueType"}},
            {"7", "6", "0", "0", {"Plataforma (OS): Fora do Padrão. Código: 7", "Tipo de Arquivo: "}},
            {"262144", "3", "12", "0", {"Plataforma (OS): Windows NT", "Tipo de Arquivo: Device driver - Driver "}},
    };
    for (const Case &c : cases) {
        const QByteArray block = QByteArray("VELMORA-VERSION-BLOCK") + '\0' + "ProductName=X" + '\0' +
                                 "FileOS=" + c.os + '\0' + "FileType=" + c.type + '\0' + "FileSubtype=" + c.subtype +
                                 '\0' + "FileFlags=" + c.flags + '\0' + '\0';
        const QStringList lines = VersionInfoLines(VersionInfo::parse(block.constData(), block.size()));
        EXPECT_EQ(lines, QStringList {"Produto.............................: X"} + c.tail) << c.os;
    }
}

} // namespace
