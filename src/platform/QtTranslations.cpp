#include "platform/QtTranslations.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *InstallQtTranslations(QCoreApplication &app, const QString &folder)
{
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                          from)) {
        delete translator;
        qCWarning(lcPlatform).noquote() << "As traduções do Qt (qtbase_pt_BR.qm) não estão em" << from
                                        << "- os diálogos do Qt ficam em inglês. Pacote Debian: qt6-translations-l10n.";
        return nullptr;
    }
    app.installTranslator(translator);
    return translator;
}
