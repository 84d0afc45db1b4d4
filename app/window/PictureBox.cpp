/*
 * Draws lines into a backing image held in device pixels and copies that image into the frame on
 * repaint. Drawing and reading both bring the image to the current size first. Reading also calls
 * flushRun() beforehand, so a repaint takes the image only after that.
 */
#include "window/PictureBox.h"

#include "shared/pixel_line.h"
#include "window/twips.h"

#include <QPainter>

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
    // Device pixels: a 100 by 50 area at ratio 2 needs a 200 by 100 image.
    const QSize size = contentsRect().size() * ratio;
    if (image_.size() == size) return;
    QImage fresh(size, QImage::Format_RGB32);
    fresh.setDevicePixelRatio(ratio);
    fresh.fill(palette().color(QPalette::WindowText));
    // Earlier lines stay at the top left after a resize; what a smaller area cuts off is lost.
    if (!image_.isNull()) {
        QPainter p(&fresh);
        p.drawImage(0, 0, image_);
    }
    image_ = fresh;
}

void PictureBox::paint(double x1, double y1, double x2, double y2, std::uint32_t colour)
{
    ensureImage();
    // The shared rasterizer, in the image's own pixels: the page's plot lights the same.
    const double r = image_.devicePixelRatio();
    auto* pixels = reinterpret_cast<std::uint32_t*>(image_.bits());
    // The stride is passed in pixels of 4 bytes, and RGB32 wants its top byte to be 0xFF.
    Module1::drawPixelLine(pixels, image_.width(), image_.height(), image_.bytesPerLine() / 4, x1 * r, y1 * r, x2 * r, y2 * r,
                           colour | 0xFF000000u);
    update();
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
