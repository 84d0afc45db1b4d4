#include "window/Form1.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <limits>

#include "window/Button.h"
#include "window/PictureBox.h"
#include "window/factorial_operation.h"
#include "window/file_box.h"
#include "window/twips.h"
#include "window/window_thread.h"
#include "shared/platform.h"

namespace {

// Forms of this size are laid out for an 8-point sans-serif font: with it every
// caption shows whole in its button.
constexpr int fontPoints = 8;

int pixels(int twips) { return twips / twipsPerPixel; }

// What a screen reader says of a text box: what it holds, from the operations that read it.
QString boxName(Box box)
{
    QString captions;
    for (const Operation& op : operations()) {
        if (op.box != box) continue;
        if (!op.onFile()) return "n for the factorial";
        captions += (captions.isEmpty() ? "" : " and ") + QString::fromUtf8(op.caption);
    }
    return "file for " + captions;
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle("зорбатон");
    QFont small = font();
    small.setFamily("Sans Serif");
    small.setPointSize(fontPoints);
    setFont(small);
    // The controls keep their places: a window of any other size would only cut them off
    // or leave them in a corner.
    setFixedSize(pixels(clientWidth), pixels(clientHeight));
    setAcceptDrops(true);
    createControls();
    nameControls();
    connectOperations();
}

namespace {

// A button's caption, from the one table of operations, which names each button.
const char* captionOf(ControlId id)
{
    const std::string name = controlNames[static_cast<int>(id)];
    for (const Operation& op : operations())
        if (name == op.button) return op.caption;
    return "";
}

}  // namespace

void Form1::createControls()
{
    QWidget* previous = nullptr;
    for (const Control& c : controls) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Button:
            w = new Button(QString::fromUtf8(captionOf(c.id)), this);
            break;
        case ControlKind::TextBox: {
            auto* edit = new QLineEdit(QString::fromUtf8(c.text), this);
            edit->setMaxLength(std::numeric_limits<int>::max());  // a long paste is taken whole
            w = edit;
            break;
        }
        case ControlKind::Picture:
            w = new PictureBox(this);
            break;
        }
        switch (c.id) {
        case ControlId::Command1: Command1 = static_cast<QPushButton*>(w); break;
        case ControlId::Command2: Command2 = static_cast<QPushButton*>(w); break;
        case ControlId::Command3: Command3 = static_cast<QPushButton*>(w); break;
        case ControlId::Command4: Command4 = static_cast<QPushButton*>(w); break;
        case ControlId::Command5: Command5 = static_cast<QPushButton*>(w); break;
        case ControlId::Command6: Command6 = static_cast<QPushButton*>(w); break;
        case ControlId::Command7: Command7 = static_cast<QPushButton*>(w); break;
        case ControlId::Text1: Text1 = static_cast<QLineEdit*>(w); break;
        case ControlId::Text2: Text2 = static_cast<QLineEdit*>(w); break;
        case ControlId::Text3: Text3 = static_cast<QLineEdit*>(w); break;
        case ControlId::Text4: Text4 = static_cast<QLineEdit*>(w); break;
        case ControlId::Text5: Text5 = static_cast<QLineEdit*>(w); break;
        case ControlId::Picture1: Picture1 = static_cast<PictureBox*>(w); break;
        }
        w->setObjectName(controlNames[static_cast<int>(c.id)]);
        w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
        if (previous != nullptr) setTabOrder(previous, w);
        previous = w;
    }
}

void Form1::nameControls()
{
    for (Box b : {Box::Text1, Box::Text2, Box::Text4, Box::Text5}) box(b)->setAccessibleName(boxName(b));
    Text3->setAccessibleName("largest plotted value");
    Picture1->setAccessibleName("plot of sorted values");
}

void Form1::connectOperations()
{
    for (const Operation& op : operations()) connect(button(op), &QPushButton::clicked, this, [this, &op] { run(op); });
    // Enter in the number box asks for its factorial.
    connect(Text4, &QLineEdit::returnPressed, Command5, &QPushButton::click);
}

void Form1::run(const Operation& op)
{
    const QString text = box(op.box)->text();
    if (!op.onFile()) {
        factorialOperation(text.toStdString());
        return;
    }
    // The work runs off the window's thread (see QtPlatform::runLong); the plot is drawn
    // on the window's own, before the work goes on.
    const Module1::Plot plot = [this](const Module1::Counts& counts) { onWindowThread([&] { grafik(counts, *this); }); };
    // File names go to the file system in its own encoding.
    const std::string base = QFile::encodeName(text).toStdString();
    Module1::runLong([&](Module1::Progress& progress) { Module1::runFileOperation(op.file, base, plot, &progress); });
}

QPushButton* Form1::button(const Operation& op) const
{
    QPushButton* const buttons[] = {Command1, Command2, Command3, Command4, Command5, Command6, Command7};
    return buttons[&op - operations().data()];
}

QLineEdit* Form1::box(Box b) const
{
    switch (b) {
    case Box::Text1: return Text1;
    case Box::Text2: return Text2;
    case Box::Text4: return Text4;
    case Box::Text5: return Text5;
    }
    return nullptr;
}

void Form1::takeFile(const std::string& path)
{
    const FileBox target = fileBox(path);
    box(target.box)->setText(QFile::decodeName(QByteArray::fromStdString(target.text)));
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().first().isLocalFile()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    takeFile(QFile::encodeName(urls.first().toLocalFile()).toStdString());
    event->acceptProposedAction();
}

double Form1::pictureWidth() const { return Picture1->innerWidth(); }

double Form1::pictureHeight() const { return Picture1->innerHeight(); }

void Form1::drawLine(float x1, float y1, float x2, float y2, Rgb colour)
{
    Picture1->drawLine(x1, y1, x2, y2, qRgb(colour.red, colour.green, colour.blue));
}

void Form1::drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, Rgb colour)
{
    Picture1->drawRun(sx, i0, i1, y, qRgb(colour.red, colour.green, colour.blue));
}

void Form1::setCaption(const std::string& text) { Text3->setText(QString::fromStdString(text)); }

void Form1::setDescription(const std::string& text)
{
    Picture1->setAccessibleDescription(QString::fromStdString(text));
    QAccessibleEvent event(Picture1, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
