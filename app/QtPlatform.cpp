#include "app/QtPlatform.h"

#include <QMessageBox>
#include <cstdlib>

void QtPlatform::message(const std::string& prompt, const std::string& title)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(prompt),
                    QMessageBox::Ok, window_);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void QtPlatform::endProgram()
{
    // At once: no further message, no handler that could still write the running
    // operation's output.
    std::_Exit(0);
}
