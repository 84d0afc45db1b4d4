/*
 * Drives a real Form1 through its widgets and checks what a user would meet: layout, captions,
 * keys, message boxes, the progress window, screen reader texts and files handed in from outside.
 * The fixture builds the form, installs a QtPlatform on it and puts the previous platform back
 * after the test. Tests of the buttons fill a box, set up a BoxAnswerer, click, and then compare
 * the recorded boxes, the line under the plot and the files on disk. The layout table ties control
 * ids to object names, so the lookups rest on it as much as the geometry checks do.
 */
#include "window/Form1.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <QLineEdit>
#include <QStyle>

#include "window/PictureBox.h"
#include "window/QtPlatform.h"
#include "support/files.h"
#include "support/gui.h"
#include "window/test_switches.h"
#include "support/switches.h"

using Module1::Bytes;

namespace {

// A row holds both the key to find a control and what it should look like at the start. Fifteen
// twips make one pixel here, so left 1800 is expected at pixel 120. The order of the rows counts
// too: the focus chain and the README are compared with it.
struct Expected {
    ControlId id;
    const char* name;
    const char* text;
    int left, top, width, height;  // twips
};

// The window's controls, in tab order.
const Expected layout[] = {
    {ControlId::Command1, "Command1", "ungzip2", 1800, 120, 975, 375},
    {ControlId::Command2, "Command2", "gzip2", 960, 120, 855, 375},
    {ControlId::Text1, "Text1", "mal46", 120, 120, 855, 375},
    {ControlId::Text2, "Text2", "ex302", 120, 480, 855, 375},
    {ControlId::Command3, "Command3", "gzip3", 960, 480, 855, 375},
    {ControlId::Command4, "Command4", "ungzip3", 1800, 480, 975, 375},
    {ControlId::Picture1, "Picture1", "", 2880, 120, 3855, 2655},
    {ControlId::Text3, "Text3", "график значений блока 256", 120, 2520, 2535, 285},
    {ControlId::Command5, "Command5", "факториал", 1200, 2040, 1455, 375},
    {ControlId::Text4, "Text4", "10", 120, 2040, 855, 405},
    {ControlId::Command6, "Command6", "Комбинаторика", 1320, 960, 1455, 375},
    {ControlId::Text5, "Text5", "kombi210", 120, 960, 1095, 405},
    {ControlId::Command7, "Command7", "Восстановить", 1320, 1320, 1455, 375},
};

// A widget that is neither a button nor a line edit gives a null string, which compares equal to
// an empty one; that is how the picture matches its "" in the table.
QString textOf(QWidget* w)
{
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// The title of a box with none of its own: the program's.
const std::string programTitle = "зорбатон";

// Members are built in the order they are declared, and that order matters: the application comes
// before the form, the form before the platform that points to it, and the platform before the
// call that installs it.
struct Window : ::testing::Test {
    QApplication& app = application();  // before any widget
    Form1 form;
    QtPlatform platform{&form};
    Module1::Platform& previous = Module1::setPlatform(platform);
    // The switches a test may set, back as the window has them however it ends.
    ~Window() override
    {
        setProgressDelay(usualProgressDelay);
        onProgressDelayPassed(nullptr);
        // Runs while the form and the platform still exist, since members are destroyed after the
        // destructor's body. The program is thus never left with a platform that is already gone.
        Module1::setPlatform(previous);
    }

    // Finds the control by the object name the table gives for its id. The result is null when the
    // id has no row, and also when the control is not a T; the caption test uses the latter to
    // pass over everything that is no button.
    template <class T = QWidget>
    T* control(ControlId id)
    {
        for (const Expected& e : layout)
            if (e.id == id) return form.findChild<T*>(e.name);
        return nullptr;
    }
    QLineEdit* box(ControlId id) { return control<QLineEdit>(id); }
    void type(ControlId box, const std::string& text) { control<QLineEdit>(box)->setText(QString::fromStdString(text)); }
    // The lookup is not checked, so the id must be that of a button. The handlers run inside
    // click(), so a test can look at the results on the next line.
    void click(ControlId button) { control<QPushButton>(button)->click(); }
};

}  // namespace

TEST_F(Window, ControlsStandWhereTheLayoutSays)
{
    EXPECT_EQ(form.windowTitle(), "зорбатон");
    // 6855 / 15 = 457 and 2955 / 15 = 197 pixels, the same size that SizeIsFixed expects.
    EXPECT_EQ(form.size(), QSize(6855 / 15, 2955 / 15));
    QWidget* before = nullptr;
    for (const Expected& e : layout) {
        auto* w = control(e.id);
        ASSERT_NE(w, nullptr) << e.name;
        EXPECT_EQ(w->geometry(), QRect(e.left / 15, e.top / 15, e.width / 15, e.height / 15)) << e.name;
        EXPECT_EQ(textOf(w), QString::fromUtf8(e.text)) << e.name;
        // Compares neighbours in the chain, so a control inserted between two rows fails as well
        // as a swapped pair. The first row has none before it.
        if (before != nullptr) {
            EXPECT_EQ(before->nextInFocusChain(), w) << e.name;
        }
        before = w;
    }
    // The corner pixel must have the palette's text colour even before anything is plotted.
    auto* picture = control<PictureBox>(ControlId::Picture1);
    EXPECT_EQ(picture->image().pixelColor(0, 0), picture->palette().color(QPalette::WindowText));
}

// The README names the Tab order as the window has it: buttons by their captions, the
// other controls by where they stand.
TEST_F(Window, TheReadmeGivesTheTabOrder)
{
    std::ifstream file(ZORBATON_README);
    std::string text;
    for (std::string word; file >> word;) text += word + " ";  // the lines run on as one
    const std::string from = "in the order they were laid out in (";
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "the README says no Tab order";
    // The count runs from the end of the phrase to the closing bracket. With no bracket, find
    // gives npos and the count becomes huge, so the rest of the text is taken and the comparison
    // below fails.
    const std::string list = text.substr(at + from.size(), text.find(')', at) - at - from.size());
    // Controls whose text is no caption are described by their place; a control without an entry
    // here goes into the list by its text from the table.
    const std::map<ControlId, std::string> places = {
        {ControlId::Text1, "the top box"},   {ControlId::Text2, "the second box"},    {ControlId::Text5, "the third box"},
        {ControlId::Text4, "the number box"}, {ControlId::Picture1, "the picture"}, {ControlId::Text3, "the line below it"}};
    std::string order;
    for (const Expected& e : layout) {
        // A comma goes before every item but the first, so the list begins "ungzip2, gzip2, the
        // top box".
        if (!order.empty()) order += ", ";
        order += places.count(e.id) ? places.at(e.id) : std::string(e.text);
    }
    EXPECT_EQ(list, order);
}

TEST_F(Window, EveryCaptionFitsItsButton)
{
    for (const Expected& e : layout) {
        auto* b = control<QPushButton>(e.id);
        // Boxes and the picture come back null here, as they are no QPushButton.
        if (b == nullptr) continue;
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + margin, b->width()) << e.name;
    }
    // These three stand for the three heights of box in the table: 285, 375 and 405 twips, or 19,
    // 25 and 27 pixels. With 4 pixels taken off, the tightest, Text3, leaves 15 for the font.
    for (ControlId box : {ControlId::Text3, ControlId::Text1, ControlId::Text5}) {
        auto* t = control<QLineEdit>(box);
        EXPECT_LE(QFontMetrics(t->font()).height(), t->height() - 4) << t->text().toStdString();
    }
}

TEST_F(Window, PackingButtonPlotsWritesAndSaysOk)
{
    TempDir dir;
    putFile(dir / "t", {0, 1, 2, 1});
    // The output exists beforehand with another content, so the check below also shows that
    // packing replaces it.
    putFile(dir / "t.gz2", {0xAA});
    type(ControlId::Text1, dir / "t");
    // Must stand before the click, because the box comes up during it.
    BoxAnswerer answer;
    click(ControlId::Command2);
    EXPECT_EQ(answer.boxes, (std::vector<std::pair<std::string, std::string>>{{"ok", programTitle}}));
    EXPECT_EQ(answer.buttons, std::vector<int>{1});
    EXPECT_EQ(getFile(dir / "t.gz2"), hex("66"));
    // The largest of the input bytes 0, 1, 2 and 1.
    EXPECT_EQ(box(ControlId::Text3)->text(), "max=2");
    const QImage& image = control<PictureBox>(ControlId::Picture1)->image();
    // One yellow pixel anywhere is enough: the test asks whether something was plotted, not where.
    bool yellow = false;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) yellow |= image.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_TRUE(yellow);
}

TEST_F(Window, MissingFileSaysSoAndNothingElse)
{
    TempDir dir;
    type(ControlId::Text5, dir / "none");
    BoxAnswerer answer;
    // Unpacking and packing are both tried with the same missing name, hence two equal messages.
    click(ControlId::Command7);
    click(ControlId::Command6);
    EXPECT_EQ(answer.prompts(), (std::vector<std::string>{"нет файла", "нет файла"}));
    EXPECT_FALSE(exists(dir / "none.out"));
    // Still the initial text: a run that finds no file must not touch the line under the plot.
    EXPECT_EQ(box(ControlId::Text3)->text(), "график значений блока 256");
}

TEST_F(Window, LongFactorialShowsProgressUntilItsResult)
{
    // The result goes to factorial.txt in the working folder, so that has to be a temporary one.
    InTempDir dir;
    setProgressDelay(std::chrono::milliseconds(0));  // long enough, whatever the machine
    type(ControlId::Text4, "1000000");
    BoxAnswerer answer;
    click(ControlId::Command5);
    EXPECT_EQ(answer.prompts(), (std::vector<std::string>{"будет долго считать-прервать нельзя",
                                                          "результат записан в файл factorial.txt"}));
    EXPECT_TRUE(answer.progressSeen);
    EXPECT_TRUE(answer.progressMoved) << "the bar stood still";
    EXPECT_FALSE(answer.progressOffersClose) << "the work cannot be stopped";
    EXPECT_EQ(answer.progressTitle, "зорбатон");
    // One entry for each of the two boxes, the warning and the result: the progress window must
    // not be up together with either.
    EXPECT_EQ(answer.progressWithBox, (std::vector<bool>{false, false}));
    EXPECT_FALSE(progressShown());
    // 1000000! has 5565709 decimal digits, so the file holds the digits and nothing else, not even
    // a line end.
    EXPECT_EQ(getFile(dir / "factorial.txt").size(), 5565709u);
}

TEST_F(Window, LongFileOperationShowsProgressUntilItsOk)
{
    TempDir dir;
    setProgressDelay(std::chrono::milliseconds(0));  // long enough, whatever the machine
    putFile(dir / "zeros", {});
    std::filesystem::resize_file(dir / "zeros", 64 << 20);  // zero bytes, which take no disk
    type(ControlId::Text1, dir / "zeros");
    BoxAnswerer answer;
    click(ControlId::Command2);
    EXPECT_EQ(answer.prompts(), std::vector<std::string>{"ok"});
    EXPECT_TRUE(answer.progressSeen);
    EXPECT_EQ(answer.progressWithBox, std::vector<bool>{false});
    EXPECT_EQ(box(ControlId::Text3)->text(), "max=0") << "the plot, drawn from the thread of the work";
    // 64 MiB are 67108864 bytes; a quarter of that is 16777216, and the expected size is one byte
    // more, 16777217.
    EXPECT_EQ(std::filesystem::file_size(dir / "zeros.gz2"), (64u << 20) / 4 + 1);
}

TEST_F(Window, FactorialShowsShortResultsAndWritesLongOnes)
{
    InTempDir dir;
    BoxAnswerer answer;
    click(ControlId::Command5);  // the initial text, 10
    type(ControlId::Text4, "147");
    click(ControlId::Command5);
    type(ControlId::Text4, "0");  // the narrowest box of all: "1"
    click(ControlId::Command5);
    // 10! and 0! fit a box, which has the question as its title; 147! goes to the file, and its
    // box has the program's title.
    EXPECT_EQ(answer.boxes, (std::vector<std::pair<std::string, std::string>>{
                                {"3628800", "10!="}, {"результат записан в файл factorial.txt", programTitle}, {"1", "0!="}}));
    EXPECT_TRUE(answer.titlesFit) << "a box too narrow for its title";
    // 147! is about 1.7 times 10 to the power 256, which makes 257 digits.
    EXPECT_EQ(getFile(dir / "factorial.txt").size(), 257u);
}

TEST_F(Window, EveryOperationOfTheTableHasItsButton)
{
    InTempDir dir;
    // Each operation reads its own box: every other box names files that stand, which
    // would be said otherwise than "нет файла", or a number that is not 5.
    const std::map<std::string, ControlId> reads = {
        {"ungzip2", ControlId::Text1}, {"gzip2", ControlId::Text1},     {"gzip3", ControlId::Text2},
        {"ungzip3", ControlId::Text2}, {"factorial", ControlId::Text4}, {"gzip4", ControlId::Text5},
        {"ungzip4", ControlId::Text5}};
    // Plain and packed names both exist, so an operation that reads the wrong file box finds its
    // input, whether it packs or unpacks, and does not give the expected message.
    for (const char* name : {"there", "there.gz2", "there.gz3", "there.gz4"}) putFile(dir / name, {3});
    // Goes through the program's own table, so a new operation is tested too, but it needs a row
    // in reads: at() throws for a command that is not there.
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.command);
        ASSERT_NE(form.button(op), nullptr);
        EXPECT_EQ(form.button(op)->text(), QString::fromUtf8(op.caption));
        for (ControlId box : {ControlId::Text1, ControlId::Text2, ControlId::Text4, ControlId::Text5})
            form.box(box)->setText(box == ControlId::Text4 ? "6" : "there");
        // Set after the loop, to overwrite the filler in the one box that counts. 5 gives 120
        // under "5!="; a factorial that took its number from elsewhere would not.
        form.box(reads.at(op.command))->setText(op.onFile() ? "missing" : "5");
        BoxAnswerer answer;
        form.button(op)->click();
        const Messages expected = op.onFile() ? Messages{{"нет файла", programTitle}} : Messages{{"120", "5!="}};
        EXPECT_EQ(answer.boxes, expected);
    }
}

TEST_F(Window, EnterPressesWhatHasTheFocus)
{
    InTempDir dir;
    const struct {
        const char* name;
        ControlId target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Messages boxes;
    } cases[] = {
        {"Return on a button", ControlId::Command5, Qt::Key_Return, Qt::NoModifier, {{"3628800", "10!="}}},
        {"keypad Enter on a button", ControlId::Command5, Qt::Key_Enter, Qt::KeypadModifier, {{"3628800", "10!="}}},
        {"Space on a button", ControlId::Command5, Qt::Key_Space, Qt::NoModifier, {{"3628800", "10!="}}},
        {"Return in the number box", ControlId::Text4, Qt::Key_Return, Qt::NoModifier, {{"3628800", "10!="}}},
        {"Return on a file button", ControlId::Command7, Qt::Key_Return, Qt::NoModifier, {{"нет файла", programTitle}}},
        {"Return in a file box runs nothing", ControlId::Text5, Qt::Key_Return, Qt::NoModifier, {}},
    };
    // Gives the file button something to complain about. The last case relies on it too: had
    // Return in the box started an operation, a message would show up where none is expected.
    type(ControlId::Text5, "missing");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxAnswerer answer;
        // Press and release are both needed: a Qt button acts on Space only when the key is
        // released.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
        // sendEvent hands the event straight to the control and returns when it is handled, so the
        // window need not be active or the control focused.
        QApplication::sendEvent(control(c.target), &press);
        QApplication::sendEvent(control(c.target), &release);
        // Lets anything the keys have queued run while the answerer is still there.
        QApplication::processEvents();
        EXPECT_EQ(answer.boxes, c.boxes);
    }
}

TEST_F(Window, SizeIsFixed)
{
    // Equal minimum and maximum leave the user no size to drag the window to.
    EXPECT_EQ(form.minimumSize(), QSize(457, 197));
    EXPECT_EQ(form.maximumSize(), QSize(457, 197));
}

TEST_F(Window, ScreenReaderNamesTheBoxesAndDescribesThePlot)
{
    // Asks Qt's accessibility interface, the way a screen reader does, and not the widget's own
    // properties.
    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString(); };
    const struct {
        ControlId id;
        const char* name;
    } cases[] = {
        {ControlId::Text1, "file for ungzip2 and gzip2"},
        {ControlId::Text2, "file for gzip3 and ungzip3"},
        {ControlId::Text5, "file for Комбинаторика and Восстановить"},
        {ControlId::Text4, "n for the factorial"},
        {ControlId::Text3, "largest plotted value"},
        {ControlId::Picture1, "plot of sorted values"},
    };
    for (const auto& c : cases) EXPECT_EQ(name(control(c.id)), c.name);

    TempDir dir;
    putFile(dir / "t", {0, 1, 2, 1});
    type(ControlId::Text1, dir / "t");
    BoxAnswerer answer;
    click(ControlId::Command2);
    // 0 + 1 + 2 + 1 = 4 over 4 values gives the mean 1. The description must follow the plot just
    // drawn.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(control(ControlId::Picture1))->text(QAccessible::Description),
              "4 values, largest 2, mean 1");
}

// A suffix .gz2, .gz3 or .gz4 decides the box and is cut off, even if no such file exists.
// Otherwise size and content decide: 511 or 512 bytes go to Text2 unless they are all 0, 1 or 2,
// and 256 bytes that are all different go to Text5. The remaining cases, a missing file, a pipe
// and a device among them, end in Text1.
TEST_F(Window, FileFromOutsideGoesToItsFormatsBox)
{
    TempDir dir;
    Bytes permutation(256);
    // Runs from 255 down to 0, so each byte value occurs exactly once.
    for (int i = 0; i < 256; ++i) permutation[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    putFile(dir / "tern", {0, 1, 2, 2});
    putFile(dir / "block", Bytes(512, 7));
    putFile(dir / "odd", Bytes(511, 9));
    putFile(dir / "perm", permutation);
    putFile(dir / "other", {3, 4});
    putFile(dir / "shortTern", Bytes(512, 1));
    putFile(dir / "oddTern", Bytes(511, 2));
    putFile(dir / "510", Bytes(510, 9));
    putFile(dir / "513", Bytes(513, 9));
    Bytes repeated = permutation;
    // Now one value occurs twice and another not at all, so the right size alone must not pass for
    // a permutation.
    repeated[7] = repeated[8];
    putFile(dir / "repeated", repeated);
    Bytes longer = permutation;
    // Still holds every value, but is one byte too long.
    longer.push_back(0);
    putFile(dir / "257", longer);
    ::mkfifo((dir / "fifo").c_str(), 0600);
    const std::string zero = ownDevice(dir, "/dev/zero");
    const struct {
        std::string file;
        ControlId box;
        std::string text;
    } cases[] = {
        {dir / "a.gz2", ControlId::Text1, dir / "a"},
        {dir / "a.gz3", ControlId::Text2, dir / "a"},
        {dir / "a.gz4", ControlId::Text5, dir / "a"},
        {"x.gz3", ControlId::Text2, "x"},  // as given: a relative name stays relative
        {dir / "tern", ControlId::Text1, dir / "tern"},
        {dir / "shortTern", ControlId::Text1, dir / "shortTern"},  // 0, 1 and 2 come first
        {dir / "block", ControlId::Text2, dir / "block"},
        {dir / "odd", ControlId::Text2, dir / "odd"},
        {dir / "perm", ControlId::Text5, dir / "perm"},
        {dir / "other", ControlId::Text1, dir / "other"},
        {dir / "oddTern", ControlId::Text1, dir / "oddTern"},  // each size at its edge
        {dir / "510", ControlId::Text1, dir / "510"},
        {dir / "513", ControlId::Text1, dir / "513"},
        {dir / "repeated", ControlId::Text1, dir / "repeated"},
        {dir / "257", ControlId::Text1, dir / "257"},
        {dir / "fifo", ControlId::Text1, dir / "fifo"},  // never opened: no writer would come
        {zero, ControlId::Text1, zero},                  // never read: it has no end
        {dir / "missing", ControlId::Text1, dir / "missing"},
    };
    // Should the window open the pipe after all, this plays its writer, and says so.
    std::atomic<bool> done{false}, opened{false};
    // Opening a pipe for writing with O_NONBLOCK fails as long as nobody has it open for reading,
    // so a success shows that the window opened it. It also frees a window that waits in open for
    // a writer, so the test fails and does not hang.
    std::jthread writer([&] {
        while (!done) {
            const int fd = ::open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        for (const bool drop : {false, true}) {
            // Emptied before each way in, or the text left by takeFile would satisfy the check
            // after the drop.
            box(c.box)->clear();
            if (drop) {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(QString::fromStdString(c.file))});
                QDragEnterEvent enter(QPoint(200, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&form, &enter);
                // Qt offers the drop only to a widget that accepted the drag, so accepting is part
                // of what is tested.
                EXPECT_TRUE(enter.isAccepted());
                QDropEvent event(QPointF(200, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&form, &event);
                // The relative name is still dropped, but its text is not compared.
                if (c.file[0] != '/') continue;  // a drop always names a whole path
            } else {
                form.takeFile(c.file);
            }
            EXPECT_EQ(box(c.box)->text().toStdString(), c.text) << (drop ? "dropped" : "opened");
        }
    }
    // The thread watches this flag and not its stop token. Without it, the join in the jthread's
    // destructor would wait forever, so nothing above may leave the test early.
    done = true;
    EXPECT_FALSE(opened) << "the pipe was opened";
}

// A huge file is no reason to wait: only a file of a block's or a permutation's size is
// read at all. (Read whole, as it once was, this one took a minute.)
TEST_F(Window, HugeFileFromOutsideShowsAtOnce)
{
    TempDir dir;
    const std::string huge = dir / "huge";
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    // off_t keeps the shift in 64 bits: 64 GiB is 68719476736, far more than an int holds.
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);  // sparse: nothing of it is on the disk
    ::close(fd);
    const auto start = std::chrono::steady_clock::now();
    form.takeFile(huge);
    // A generous bound for a slow machine, yet far too short for reading 64 GiB.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(box(ControlId::Text1)->text().toStdString(), huge);
}

namespace {

// Whether the progress window's time has passed in the work that runs, whether the window
// was shown then, and whether the work's report had come by then.
std::atomic<bool> delayPassed{false}, shownAtDelay{false}, reportDone{false}, delayBeforeReport{false};

// delayPassed is set last on purpose. The work spins on it and ends once it is true, so the other
// two flags must hold their values by then.
void noteDelay()
{
    shownAtDelay = progressShown();
    delayBeforeReport = !reportDone;
    delayPassed = true;
}

// Work that runs until the progress window's time has passed, whatever the clock says.
void untilTheDelayPasses()
{
    while (!delayPassed) std::this_thread::yield();
}

}  // namespace

// A report of long work takes the place of its progress window for as long as the work
// runs on; the next long work shows its own progress window again.
TEST_F(Window, AReportTakesThePlaceOfTheProgressWindowForTheRestOfTheWork)
{
    onProgressDelayPassed(noteDelay);
    // The report must come before the window's time: where the machine is too slow for
    // that, again with more time.
    for (std::chrono::milliseconds delay{150};; delay *= 2) {
        // Doubling from 150 ms gives tries up to 38400 ms; the tenth would need 76800 ms, over the
        // minute, and fails here. This keeps the endless loop finite.
        ASSERT_LT(delay, std::chrono::minutes(1)) << "the report never came before the progress window's time";
        setProgressDelay(delay);
        BoxAnswerer answer;
        // Cleared before each try, or the work would see the last try's flag and end before the
        // window's time had come.
        delayPassed = reportDone = false;
        platform.runLong([](Module1::Progress&) {
            Module1::report("early");
            reportDone = true;
            untilTheDelayPasses();
        });
        EXPECT_EQ(answer.prompts(), std::vector<std::string>{"early"});
        // The time passed before the report was done, so a progress window was in order and this
        // try says nothing about the rule. It is repeated with twice the delay.
        if (delayBeforeReport) continue;
        EXPECT_FALSE(shownAtDelay) << "the progress window came back after the report";
        break;
    }
    // The first round shows that a report's effect ends with the work that made it, the second
    // that plain long work leaves the next one its window too.
    for (int second = 0; second < 2; ++second) {
        BoxAnswerer answer;
        delayPassed = false;
        platform.runLong([](Module1::Progress&) { untilTheDelayPasses(); });
        EXPECT_TRUE(shownAtDelay) << "long work after a report shows no progress";
        // The window must also be gone once the work is over, not just appear in time.
        EXPECT_FALSE(progressShown());
    }
}
