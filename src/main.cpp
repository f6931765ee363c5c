// The program: fills the table of windows other subsystems provide and runs
// the entry routine.
#include <Openers.h>
#include <UPesqCli.h>
#include <Startup.h>
#include <URegistra.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Openers openers;
    // Windows of the other subsystems are wired here as they are built.
    openers.clientSearch = OpenClientSearch;
    return RunVelmora(openers, RunInstallationDialog);
}
