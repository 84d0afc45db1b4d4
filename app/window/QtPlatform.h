#pragma once
// Module1's messages as modal message boxes over the window, and its long work on a
// thread of its own behind a modal progress window.
#include <QPointer>
#include <QWidget>
#include <chrono>

#include "shared/platform.h"

// How long work runs before its progress window shows: short work shows none.
inline constexpr std::chrono::milliseconds usualProgressDelay{500};

class QtPlatform final : public Module1::Platform {
public:
    explicit QtPlatform(QWidget* window) : window_(window) {}
    // From any thread: a report of long work reaches the window's thread in order.
    void message(const std::string& prompt, const std::string& title) override;
    [[noreturn]] void endProgram() override;
    void runLong(const Module1::LongWork& work) override;

    // Work that ends sooner than this shows no progress window.

private:
    void showMessage(const std::string& prompt, const std::string& title);

    QPointer<QWidget> window_;
    QWidget* progress_ = nullptr;  // the progress window of the work that runs
    bool reported_ = false;        // it has made way for a report
};
