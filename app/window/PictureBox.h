#pragma once
// Picture1: a picture box that keeps every line drawn into it in a backing image, so
// lines survive repaints and memory stays the same however many are drawn. Its lines go
// into pixels as PixelPicture puts them, the page's as well.
#include <QFrame>
#include <QImage>
#include <cstdint>

#include "window/pixel_picture.h"

class PictureBox : public QFrame, public PixelPicture {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The inner area, in twips.
    double innerWidth() const;
    double innerHeight() const;
    // Everything drawn so far.
    const QImage& image();

protected:
    void paintEvent(QPaintEvent* event) override;
    void paint(double x1, double y1, double x2, double y2, std::uint32_t colour) override;
    void gathering() override { update(); }

private:
    void ensureImage();

    QImage image_;
};
