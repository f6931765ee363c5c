#pragma once
// Qt's own texts (the file and print dialogs, the standard buttons) in
// Brazilian Portuguese, as the rest of the program speaks.

#include <QString>

class QCoreApplication;
class QTranslator;

// Loads Qt's translations (qtbase) for pt_BR from `folder`, by default the
// folder Qt was installed with (QLibraryInfo::TranslationsPath), and installs
// them in `app`, which owns them. Answers them, or nullptr (with a warning)
// when they are not there: Qt's dialogs then stay in English.
QTranslator *InstallQtTranslations(QCoreApplication &app, const QString &folder = QString());
