#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "window/Form1.h"
#include "window/QtPlatform.h"
#include "shared/gmp_memory.h"
#include "shared/cleanup.h"

namespace {

// While the application is made, Qt's complaints are held back: the one that matters,
// that no display can be opened, becomes one line and status 1 instead of an abort.
void whileStarting(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtFatalMsg) return;
    std::fputs("zorbaton: the window cannot open a display (the subcommands need none: zorbaton --help)\n", stderr);
    std::_Exit(1);
}

}  // namespace

// zorbaton-window: the window, which zorbaton becomes when it is started with no
// subcommand (nothing, Qt's options, a file to show).
int main(int argc, char* argv[])
{
    Module1::openStandardDescriptors();  // before any file is opened, which could take their place
    Module1::installSignalCleanup();
    Module1::useGmpMemory();  // the program's choice for its process, not the library's
    const QtMessageHandler usual = qInstallMessageHandler(whileStarting);
    QApplication app(argc, argv);
    qInstallMessageHandler(usual);
    app.setWindowIcon(QIcon(":/zorbaton.png"));
    Form1 form;
    QtPlatform platform(&form);
    Module1::setPlatform(platform);
    // The file that the file manager opens with zorbaton, after Qt has taken its options.
    if (argc > 1) form.takeFile(argv[1]);
    form.show();
    return app.exec();
}
