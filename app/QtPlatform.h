#pragma once
// Module1's messages as modal message boxes over the window.
#include <QPointer>
#include <QWidget>

#include "core/platform.h"

class QtPlatform final : public Module1::Platform {
public:
    explicit QtPlatform(QWidget* window) : window_(window) {}
    void message(const std::string& prompt, const std::string& title) override;
    [[noreturn]] void endProgram() override;

private:
    QPointer<QWidget> window_;
};
