#pragma once
// The real window on Qt's offscreen platform, and a hand that answers its message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "support/recorder.h"

// The application of the tests, made at first use. It goes when the tests are over, before
// the program's statics: Qt's own (the input devices of key events) must outlive it.
inline QApplication*& theApplication()
{
    static QApplication* app = nullptr;
    return app;
}

class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete theApplication();
        theApplication() = nullptr;
    }
};

inline ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "zorbaton-test";
    static char* argv[] = {name, nullptr};
    if (theApplication() == nullptr) theApplication() = new QApplication(argc, argv);
    return *theApplication();
}

// The progress window of long work, when it is on the screen.
inline QWidget* progressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "progress" && w->isVisible()) return w;
    return nullptr;
}
inline bool progressShown() { return progressWindow() != nullptr; }

// Presses OK on every message box that opens while it lives, keeping what each showed.
// It also watches for the progress window of long work.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* progress = progressWindow()) {
                progressSeen = true;
                // A window manager's frame would offer a close button that does nothing.
                progressOffersClose |= !(progress->windowFlags() & Qt::FramelessWindowHint);
                for (const QLabel* label : progress->findChildren<QLabel*>()) progressTitle = label->text().toStdString();
                for (const QProgressBar* bar : progress->findChildren<QProgressBar*>())
                    progressMoved |= bar->value() > bar->minimum() && bar->value() < bar->maximum();
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            boxes.emplace_back(box->text().toStdString(), box->windowTitle().toStdString());
            // Its title whole in the title bar, beside a window manager's icon and buttons.
            const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box->windowTitle());
            titlesFit = titlesFit && box->width() >= title + 100;
            buttons.push_back(static_cast<int>(box->buttons().size()));
            progressWithBox.push_back(progressShown());
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start(5);
    }
    std::vector<std::string> prompts() const { return promptsOf(boxes); }
    Messages boxes;
    std::vector<int> buttons;
    std::vector<bool> progressWithBox;  // for each box, whether the progress window was up beside it
    bool progressSeen = false;
    bool progressOffersClose = false;
    bool progressMoved = false;  // its bar was seen between its ends
    std::string progressTitle;  // as its own frame shows it
    bool titlesFit = true;  // every box was wide enough for its title

private:
    QTimer timer_;
};
