#include <QApplication>
#include <QIcon>

#include "app/Form1.h"
#include "app/QtPlatform.h"
#include "app/command_line.h"
#include "app/gmp_memory.h"
#include "app/cleanup.h"

int main(int argc, char* argv[])
{
    Module1::installSignalCleanup();
    Module1::useGmpPageMemory();  // the program's choice for its process, not the library's
    // The command line needs no display: it is over before any window exists.
    if (const std::optional<int> status = runCommandLine(argc, argv)) return *status;
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(":/zorbaton.png"));
    Form1 form;
    QtPlatform platform(&form);
    Module1::setPlatform(platform);
    // The file that the file manager opens with zorbaton, after Qt has taken its options.
    if (argc > 1) form.takeFile(argv[1]);
    form.show();
    return app.exec();
}
