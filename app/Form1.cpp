/*
 * Builds the window's widgets from the table of controls, binds buttons to operations and serves
 * as the surface grafik draws on. Controls are found again by object name, so createControls must
 * run before connectOperations, and the names in the operations table have to match those in the
 * table of controls.
 */
#include "app/Form1.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "app/PictureBox.h"
#include "app/controls.h"
#include "app/twips.h"
#include "app/operations.h"
#include "app/factorial_operation.h"

namespace {

constexpr int clientWidth = 6855;
constexpr int clientHeight = 2955;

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
    resize(pixels(clientWidth), pixels(clientHeight));
    createControls();
    connectOperations();
}

void Form1::createControls()
{
    QWidget* previous = nullptr;
    for (const Control& c : controls) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Button:
            w = new QPushButton(QString::fromUtf8(c.text), this);
            break;
        case ControlKind::TextBox:
            w = new QLineEdit(QString::fromUtf8(c.text), this);
            break;
        case ControlKind::Picture:
            // Kept because the drawing methods use picture_ unchecked: the table needs a Picture
            // row.
            w = picture_ = new PictureBox(this);
            break;
        }
        w->setObjectName(c.name);
        w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
        // Tab order follows the table: each control is chained after the one before it, so moving
        // a row also changes keyboard navigation.
        if (previous != nullptr) setTabOrder(previous, w);
        previous = w;
    }
}

void Form1::connectOperations()
{
    const Module1::Plot plot = [this](const Module1::Vals& sorted) { grafik(sorted, *this); };
    for (const ButtonOperation& row : fileOperations()) {
        auto* button = findChild<QPushButton*>(row.button);
        // row and plot are captured by copy, since the loop and this method have ended by the time
        // of a click. The text box is read at the click, so its current text counts.
        connect(button, &QPushButton::clicked, this, [this, row, plot] {
            Module1::runFileOperation(row.operation, baseName(row.textBox), plot);
        });
    }
    connect(findChild<QPushButton*>("Command5"), &QPushButton::clicked, this, [this] {
        factorialOperation(findChild<QLineEdit*>("Text4")->text().toStdString());
    });
}

std::string Form1::baseName(const char* textBox) const
{
    // File names go to the file system in its own encoding.
    return QFile::encodeName(findChild<QLineEdit*>(textBox)->text()).toStdString();
}

double Form1::pictureWidth() const { return picture_->innerWidth(); }

double Form1::pictureHeight() const { return picture_->innerHeight(); }

void Form1::drawLine(float x1, float y1, float x2, float y2, Rgb colour)
{
    picture_->drawLine(x1, y1, x2, y2, qRgb(colour.red, colour.green, colour.blue));
}

void Form1::setCaption(const std::string& text)
{
    // The caption goes into a text box; the window's title stays as the constructor set it.
    findChild<QLineEdit*>("Text3")->setText(QString::fromStdString(text));
}
