// Grabs the installation dialog to PNG files, to look at it as a user would:
//   data_screenshots <output folder>
#include "data/URegistra.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    TFRegistra windows;
    windows.show();
    windows.grab().save(out + QStringLiteral("/installation_windows.png"));

    TFRegistra linux;
    linux.show();
    linux.CbLinux->click();
    linux.grab().save(out + QStringLiteral("/installation_linux.png"));
    return 0;
}
