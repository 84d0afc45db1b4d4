#include "window/QtPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdlib>

#include "window/window_thread.h"
#include "base/worker.h"

namespace {

// How long work runs before its progress window shows: short work shows none.
std::chrono::milliseconds progressDelay{500};
void (*delayPassedHook)() = nullptr;

}  // namespace

// Switches of the tests (tests/support/switches.h).
void setProgressDelay(std::chrono::milliseconds delay) { progressDelay = delay; }
void onProgressDelayPassed(void (*hook)()) { delayPassedHook = hook; }

void QtPlatform::message(const std::string& prompt, const std::string& title)
{
    onWindowThread([&] { showMessage(prompt, title); });
}

void QtPlatform::showMessage(const std::string& prompt, const std::string& title)
{
    // A report of long work takes the place of its progress window: what follows it is short.
    if (progress_ != nullptr) {
        progress_->hide();
        reported_ = true;
    }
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

void QtPlatform::runLong(const Module1::LongWork& work)
{
    Module1::Progress progress;
    // No Cancel: the work cannot be interrupted.
    QDialog dialog(window_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setObjectName("progress");
    dialog.setWindowTitle(window_ ? window_->windowTitle() : QString());
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* bar = new QProgressBar(&dialog);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setMinimumWidth(300);
    (new QVBoxLayout(&dialog))->addWidget(bar);
    progress_ = &dialog;
    QTimer::singleShot(progressDelay, &dialog, [this, &dialog] {
        if (progress_ == &dialog && !reported_) dialog.show();
        if (delayPassedHook != nullptr) delayPassedHook();
    });
    // The window goes on painting while the work runs, but takes no clicks or keys: the
    // operation cannot be interrupted, and none may start inside another. Where no thread
    // is to be had, the work runs here, with the window still.
    struct Done {
        QtPlatform& platform;
        ~Done()
        {
            platform.progress_ = nullptr;
            platform.reported_ = false;
        }
    } done{*this};
    Module1::runPolled([&] { work(progress); },
                       [&] {
                           bar->setValue(static_cast<int>(progress.fraction() * 1000));
                           QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                           return true;
                       },
                       std::chrono::milliseconds(10));
}
