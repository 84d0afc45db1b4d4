/*
 * Draws lines given in twips into an off-screen image, which paintEvent copies to the screen.
 * Successive lines of one colour within a single pixel column are gathered in run_ and painted
 * later as one vertical line. Reading image_ without going through image() would miss a run still
 * pending.
 */
#include "app/PictureBox.h"

#include "app/twips.h"

#include <QPainter>
#include <algorithm>

namespace {

// floor(x) for the coordinates of a picture, without a library call per line.
int pixelColumn(double x)
{
    // The cast cuts toward zero, so negative fractions need one less: -0.5 gives 0, then -1, while
    // -2.0 stays -2.
    const int t = static_cast<int>(x);
    return t > x ? t - 1 : t;
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::TabFocus);
}

double PictureBox::innerWidth() const { return contentsRect().width() * double{twipsPerPixel}; }

double PictureBox::innerHeight() const { return contentsRect().height() * double{twipsPerPixel}; }

void PictureBox::ensureImage()
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = contentsRect().size() * ratio;
    if (image_.size() == size) return;
    QImage fresh(size, QImage::Format_RGB32);
    fresh.setDevicePixelRatio(ratio);
    fresh.fill(palette().color(QPalette::WindowText));
    // After a resize the old drawing stays at the top left, and the fill shows where it does not
    // reach.
    if (!image_.isNull()) {
        QPainter p(&fresh);
        p.drawImage(0, 0, image_);
    }
    image_ = fresh;
}

void PictureBox::paintLine(const QLineF& line, QRgb colour)
{
    ensureImage();
    QPainter p(&image_);
    p.setPen(QPen(QColor(colour), 0));
    p.drawLine(line);
    update();
}

void PictureBox::flushRun()
{
    if (!run_) return;
    const ColumnRun run = *run_;
    run_.reset();
    paintLine(QLineF(run.x, run.top, run.x, run.bottom), run.colour);
}

void PictureBox::drawLine(float x1, float y1, float x2, float y2, QRgb colour)
{
    constexpr double k = twipsPerPixel;
    const QLineF line(x1 / k, y1 / k, x2 / k, y2 / k);
    const int column = pixelColumn(line.x1());
    const bool oneColumn = column == pixelColumn(line.x2());
    const double top = std::min(line.y1(), line.y2());
    const double bottom = std::max(line.y1(), line.y2());
    // Pixel x 10.2 and 10.7 both lie in column 10: y 5 to 20 and 12 to 30 become one run, 5 to 30.
    // The update() asked for when the run began serves the longer run too.
    if (oneColumn && run_ && run_->column == column && run_->colour == colour) {
        run_->top = std::min(run_->top, top);
        run_->bottom = std::max(run_->bottom, bottom);
        return;
    }
    // The pending run is painted first, so that the new line lies over the older ones.
    flushRun();
    if (oneColumn) {
        run_ = ColumnRun{column, colour, line.x1(), top, bottom};
        update();
        return;
    }
    paintLine(line, colour);
}

const QImage& PictureBox::image()
{
    flushRun();
    ensureImage();
    return image_;
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawImage(contentsRect().topLeft(), image());
}
