#include <QApplication>
#include <QIcon>

#include "app/Form1.h"
#include "app/QtPlatform.h"
#include "core/cleanup.h"

int main(int argc, char* argv[])
{
    Module1::installSignalCleanup();
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(":/zorbaton.png"));
    Form1 form;
    QtPlatform platform(&form);
    Module1::setPlatform(platform);
    form.show();
    return app.exec();
}
