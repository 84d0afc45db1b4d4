#pragma once
// The real window on Qt's offscreen platform, and a hand that answers its message boxes.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "tests/recorder.h"

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "zorbaton-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Presses OK on every message box that opens while it lives, keeping what each showed.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            boxes.emplace_back(box->text().toStdString(), box->windowTitle().toStdString());
            buttons.push_back(static_cast<int>(box->buttons().size()));
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start(5);
    }
    std::vector<std::string> prompts() const { return promptsOf(boxes); }
    Messages boxes;
    std::vector<int> buttons;

private:
    QTimer timer_;
};
