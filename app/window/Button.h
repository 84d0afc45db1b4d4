#pragma once
// A push button that Enter presses as well as Space, as a desktop user expects of the
// button that has the focus.
#include <QKeyEvent>
#include <QPushButton>

class Button : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};
