/*
 * Turns lines given in twips into pixels of a backing image, which paintEvent copies to the
 * screen. Lines within one pixel column wait in run_ as a single span, until a line that does not
 * fit it, or a call of image(), has flushRun rasterize them.
 */
#include "window/PictureBox.h"

#include "shared/pixel_line.h"
#include "window/twips.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// floor(x) for the coordinates of a picture, without a library call per line.
int pixelColumn(double x)
{
    // The cast truncates towards zero, so negative fractions need one less: -0.5 gives 0, then -1.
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
    // After a resize the old drawing stays at the top left, cut off where the box shrank.
    if (!image_.isNull()) {
        QPainter p(&fresh);
        p.drawImage(0, 0, image_);
    }
    image_ = fresh;
}

void PictureBox::paintLine(const QLineF& line, QRgb colour)
{
    ensureImage();
    // The shared rasterizer, in the image's own pixels: the page's plot lights the same.
    const double r = image_.devicePixelRatio();
    auto* pixels = reinterpret_cast<std::uint32_t*>(image_.bits());
    Module1::drawPixelLine(pixels, image_.width(), image_.height(), image_.bytesPerLine() / 4, line.x1() * r,
                           line.y1() * r, line.x2() * r, line.y2() * r, colour | 0xFF000000u);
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
    // Widening the span asks for no repaint: the one requested when the run began will flush it.
    if (oneColumn && run_ && run_->column == column && run_->colour == colour) {
        run_->top = std::min(run_->top, top);
        run_->bottom = std::max(run_->bottom, bottom);
        return;
    }
    // The pending run goes into the image first, so that lines cover each other in the order
    // drawn.
    flushRun();
    if (oneColumn) {
        run_ = ColumnRun{column, colour, line.x1(), top, bottom};
        update();
        return;
    }
    paintLine(line, colour);
}

void PictureBox::drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, QRgb colour)
{
    const auto x = [sx](std::uint64_t i) { return static_cast<float>(sx * static_cast<double>(i)); };
    // The column of point i, as drawLine finds it.
    const auto column = [&x](std::uint64_t i) { return pixelColumn(x(i) / double{twipsPerPixel}); };
    for (std::uint64_t i = i0; i < i1;) {
        const int here = column(i);
        // The first point in a later column: near the estimate, exactly by the columns.
        const double estimate = std::ceil((here + 1) * double{twipsPerPixel} / sx);
        // The cap keeps the conversion to an integer in range, even for the infinite estimate of
        // sx = 0. Since x is rounded to float, the two loops then correct k to the first point
        // past the column, or leave it beyond i1 if there is none.
        std::uint64_t k = estimate > static_cast<double>(i + 1) ? static_cast<std::uint64_t>(std::min(estimate, 1e18)) : i + 1;
        while (k > i + 1 && column(k - 1) > here) --k;
        while (k <= i1 && column(k) <= here) ++k;
        // With points 0 to 4 in one column and 5 in the next, this draws 0 to 1, the line below 4
        // to 5, and the loop goes on from 5.
        drawLine(x(i), y, x(i + 1), y, colour);
        if (k > i + 1 && k <= i1) drawLine(x(k - 1), y, x(k), y, colour);  // the join out of the column
        i = std::max(i + 1, k);
    }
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
