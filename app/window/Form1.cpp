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
#include "window/control_names.h"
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
    // Each control in its place, in tab order.
    QWidget* previous = nullptr;
    for (const Control& c : controls) {
        QWidget* w = createControl(c);
        w->setObjectName(c.name);
        w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
        if (previous != nullptr) setTabOrder(previous, w);
        previous = widgets_[static_cast<std::size_t>(c.id)] = w;
    }
    nameControls();
    connectOperations();
}

QWidget* Form1::createControl(const Control& c)
{
    switch (c.kind) {
    case ControlKind::Button:
        return new Button(QString::fromUtf8(operationNamed(c.runs)->caption), this);
    case ControlKind::TextBox: {
        auto* edit = new QLineEdit(QString::fromUtf8(c.text), this);
        edit->setMaxLength(std::numeric_limits<int>::max());  // a long paste is taken whole
        return edit;
    }
    case ControlKind::Picture:
        return new PictureBox(this);
    }
    return nullptr;
}

PictureBox* Form1::Picture1() const { return widget<PictureBox>(ControlId::Picture1); }

QLineEdit* Form1::Text3() const { return widget<QLineEdit>(ControlId::Text3); }

void Form1::nameControls()
{
    for (const Control& c : controls)
        if (const std::string name = accessibleNameOf(c); !name.empty())
            widgets_[static_cast<std::size_t>(c.id)]->setAccessibleName(QString::fromStdString(name));
}

void Form1::connectOperations()
{
    for (const Control& c : controls) {
        if (c.runs == nullptr) continue;
        const Operation& op = *operationNamed(c.runs);
        connect(widget<QPushButton>(c.id), &QPushButton::clicked, this, [this, &op, &c] { run(op, c); });
        // Enter in the number box asks for its factorial.
        if (!op.onFile()) connect(box(c.reads), &QLineEdit::returnPressed, widget<QPushButton>(c.id), &QPushButton::click);
    }
}

void Form1::run(const Operation& op, const Control& button)
{
    const QString text = box(button.reads)->text();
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
    const Control* c = buttonRunning(op.command);
    return c != nullptr ? widget<QPushButton>(c->id) : nullptr;
}

QLineEdit* Form1::box(ControlId id) const
{
    return controlOf(id).kind == ControlKind::TextBox ? widget<QLineEdit>(id) : nullptr;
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

double Form1::pictureWidth() const { return Picture1()->innerWidth(); }

double Form1::pictureHeight() const { return Picture1()->innerHeight(); }

void Form1::drawLine(float x1, float y1, float x2, float y2, Rgb colour)
{
    Picture1()->drawLine(x1, y1, x2, y2, qRgb(colour.red, colour.green, colour.blue));
}

void Form1::drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, Rgb colour)
{
    Picture1()->drawRun(sx, i0, i1, y, qRgb(colour.red, colour.green, colour.blue));
}

void Form1::setCaption(const std::string& text) { Text3()->setText(QString::fromStdString(text)); }

void Form1::setDescription(const std::string& text)
{
    Picture1()->setAccessibleDescription(QString::fromStdString(text));
    QAccessibleEvent event(Picture1(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
