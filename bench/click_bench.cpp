// usage: click_bench BUTTON BASE
// Clicks one button of the real window (offscreen) with BASE in its text box and prints
// the seconds the click took and the memory it added at its peak, in bytes.
#include <sys/resource.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "window/Form1.h"
#include "shared/operations.h"
#include "peak_memory.h"
#include "shared/platform.h"

namespace {

// Reports count for nothing here: the script checks the files.
class Quiet final : public Module1::Platform {
public:
    void message(const std::string&, const std::string&) override {}
    [[noreturn]] void endProgram() override { std::exit(3); }
};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: click_bench BUTTON BASE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Form1 form;
    Quiet quiet;
    Module1::setPlatform(quiet);
    const Control* button = nullptr;
    for (const Control& row : controls)
        if (std::strcmp(row.name, argv[1]) == 0 && row.runs != nullptr && operationNamed(row.runs)->onFile()) button = &row;
    if (button == nullptr) {
        std::fprintf(stderr, "no file operation on %s\n", argv[1]);
        return 2;
    }
    const Operation* op = operationNamed(button->runs);
    form.box(button->reads)->setText(QString::fromLocal8Bit(argv[2]));
    form.show();
    app.processEvents();
    const long before = peakBytes();
    const auto start = std::chrono::steady_clock::now();
    form.button(*op)->click();
    app.processEvents();  // the picture is painted too
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %ld\n", seconds, peakBytes() - before);
    return 0;
}
