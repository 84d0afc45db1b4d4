#include "window/QtPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdlib>

#include "window/window_thread.h"
#include "window/test_switches.h"
#include "base/worker.h"

namespace {

#ifdef ZORBATON_TEST_SWITCHES
std::chrono::milliseconds progressDelay = usualProgressDelay;  // the tests may set another
void (*delayPassedHook)() = nullptr;
#else
constexpr std::chrono::milliseconds progressDelay = usualProgressDelay;
constexpr void (*delayPassedHook)() = nullptr;
#endif

// The width a window needs for title in its title bar, with room for the window manager's
// icon and buttons beside it.
int titleRoom(const QWidget& window, const QString& title)
{
    constexpr int decoration = 120;  // an icon and three buttons, as most window managers draw them
    return QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) +
           window.fontMetrics().averageCharWidth() * 2 + decoration;
}

}  // namespace

#ifdef ZORBATON_TEST_SWITCHES
// Switches of the tests (tests/support/switches.h).
void setProgressDelay(std::chrono::milliseconds delay) { progressDelay = delay; }
void onProgressDelayPassed(void (*hook)()) { delayPassedHook = hook; }
#endif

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
    // A box with no title of its own has the program's, never the binary's name that Qt
    // would put there.
    const QString shownTitle =
        title.empty() && window_ != nullptr ? window_->windowTitle() : QString::fromStdString(title);
    QMessageBox box(QMessageBox::NoIcon, shownTitle, QString::fromStdString(prompt), QMessageBox::Ok, window_);
    box.setWindowModality(Qt::ApplicationModal);
    // Wide enough for its title beside the window manager's buttons: "10!=" over "3628800".
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleRoom(box, shownTitle), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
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
    // No Cancel, and no frame of the window manager's, whose close button every one of
    // them offers: the work cannot be interrupted. Its own frame carries the title instead.
    QDialog dialog(window_, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setObjectName("progress");
    dialog.setWindowTitle(window_ ? window_->windowTitle() : QString());
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* frame = new QFrame(&dialog);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    auto* title = new QLabel(dialog.windowTitle(), frame);
    title->setAlignment(Qt::AlignCenter);
    auto* bar = new QProgressBar(frame);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setMinimumWidth(300);
    auto* inside = new QVBoxLayout(frame);
    inside->addWidget(title);
    inside->addWidget(bar);
    auto* outside = new QVBoxLayout(&dialog);
    outside->setContentsMargins(0, 0, 0, 0);
    outside->addWidget(frame);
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
