#include "app/Form1.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include "app/PictureBox.h"
#include "app/QtPlatform.h"
#include "tests/files.h"
#include "tests/gui.h"

namespace {

struct Expected {
    const char* name;
    const char* text;
    int left, top, width, height;  // twips
};

// The window's controls, in tab order.
const Expected layout[] = {
    {"Command1", "ungzip2", 1800, 120, 975, 375},
    {"Command2", "gzip2", 960, 120, 855, 375},
    {"Text1", "mal46", 120, 120, 855, 375},
    {"Text2", "ex302", 120, 480, 855, 375},
    {"Command3", "gzip3", 960, 480, 855, 375},
    {"Command4", "ungzip3", 1800, 480, 975, 375},
    {"Picture1", "", 2880, 120, 3855, 2655},
    {"Text3", "график значений блока 256", 120, 2520, 2535, 285},
    {"Command5", "факториал", 1200, 2040, 1455, 375},
    {"Text4", "10", 120, 2040, 855, 405},
    {"Command6", "Комбинаторика", 1320, 960, 1455, 375},
    {"Text5", "kombi210", 120, 960, 1095, 405},
    {"Command7", "Восстановить", 1320, 1320, 1455, 375},
};

QString textOf(QWidget* w)
{
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

struct Window : ::testing::Test {
    QApplication& app = application();  // before any widget
    Form1 form;
    QtPlatform platform{&form};
    Module1::Platform& previous = Module1::setPlatform(platform);
    ~Window() override { Module1::setPlatform(previous); }

    template <class T>
    T* control(const char* name) { return form.findChild<T*>(name); }
    void type(const char* box, const std::string& text) { control<QLineEdit>(box)->setText(QString::fromStdString(text)); }
    void click(const char* button) { control<QPushButton>(button)->click(); }
};

}  // namespace

TEST_F(Window, ControlsStandWhereTheLayoutSays)
{
    EXPECT_EQ(form.windowTitle(), "зорбатон");
    EXPECT_EQ(form.size(), QSize(6855 / 15, 2955 / 15));
    QWidget* previous = nullptr;
    for (const Expected& e : layout) {
        auto* w = control<QWidget>(e.name);
        ASSERT_NE(w, nullptr) << e.name;
        EXPECT_EQ(w->geometry(), QRect(e.left / 15, e.top / 15, e.width / 15, e.height / 15)) << e.name;
        EXPECT_EQ(textOf(w), QString::fromUtf8(e.text)) << e.name;
        if (previous != nullptr) {
            EXPECT_EQ(previous->nextInFocusChain(), w) << e.name;
        }
        previous = w;
    }
    auto* picture = control<PictureBox>("Picture1");
    EXPECT_EQ(picture->image().pixelColor(0, 0), picture->palette().color(QPalette::WindowText));
}

TEST_F(Window, EveryCaptionFitsItsButton)
{
    for (const Expected& e : layout) {
        auto* b = control<QPushButton>(e.name);
        if (b == nullptr) continue;
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + margin, b->width()) << e.name;
    }
    for (const char* box : {"Text3", "Text1", "Text5"}) {
        auto* t = control<QLineEdit>(box);
        EXPECT_LE(QFontMetrics(t->font()).height(), t->height() - 4) << box;
    }
}

TEST_F(Window, PackingButtonPlotsWritesAndSaysOk)
{
    TempDir dir;
    putFile(dir / "t", {0, 1, 2, 1});
    putFile(dir / "t.gz2", {0xAA});
    type("Text1", dir / "t");
    BoxAnswerer answer;
    click("Command2");
    EXPECT_EQ(answer.boxes, (std::vector<std::pair<std::string, std::string>>{{"ok", ""}}));
    EXPECT_EQ(answer.buttons, std::vector<int>{1});
    EXPECT_EQ(getFile(dir / "t.gz2"), hex("66"));
    EXPECT_EQ(control<QLineEdit>("Text3")->text(), "max=2");
    const QImage& image = control<PictureBox>("Picture1")->image();
    bool yellow = false;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) yellow |= image.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_TRUE(yellow);
}

TEST_F(Window, MissingFileSaysSoAndNothingElse)
{
    TempDir dir;
    type("Text5", dir / "none");
    BoxAnswerer answer;
    click("Command7");
    click("Command6");
    EXPECT_EQ(answer.prompts(), (std::vector<std::string>{"нет файла", "нет файла"}));
    EXPECT_FALSE(exists(dir / "none.out"));
    EXPECT_EQ(control<QLineEdit>("Text3")->text(), "график значений блока 256");
}

TEST_F(Window, LongFactorialShowsProgressUntilItsResult)
{
    InTempDir dir;
    platform.setProgressDelay(std::chrono::milliseconds(0));  // long enough, whatever the machine
    type("Text4", "1000000");
    BoxAnswerer answer;
    click("Command5");
    EXPECT_EQ(answer.prompts(), (std::vector<std::string>{"будет долго считать-прервать нельзя",
                                                          "результат записан в файл factorial.txt"}));
    EXPECT_TRUE(answer.progressSeen);
    EXPECT_EQ(answer.progressWithBox, (std::vector<bool>{false, false}));
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(getFile(dir / "factorial.txt").size(), 5565709u);
}

TEST_F(Window, FactorialShowsShortResultsAndWritesLongOnes)
{
    InTempDir dir;
    BoxAnswerer answer;
    click("Command5");  // the initial text, 10
    type("Text4", "147");
    click("Command5");
    EXPECT_EQ(answer.boxes, (std::vector<std::pair<std::string, std::string>>{
                                {"3628800", "10!="}, {"результат записан в файл factorial.txt", ""}}));
    EXPECT_EQ(getFile(dir / "factorial.txt").size(), 257u);
}
