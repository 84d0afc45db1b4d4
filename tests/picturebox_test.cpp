#include "app/PictureBox.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <random>

#include "tests/gui.h"

// Lines within one pixel column are gathered into one span; the picture must look as if
// every line had been drawn.
TEST(PictureBox, GatheredLinesLookLikeEveryLineDrawn)
{
    application();
    PictureBox box;
    box.resize(257, 177);
    const double w = box.innerWidth();
    const double h = box.innerHeight();
    std::mt19937 rng(1);
    std::vector<double> ys(20000);
    for (auto& y : ys) y = h * (rng() % 1000) / 1000.0;
    std::sort(ys.begin(), ys.end(), std::greater<>());

    QImage expected(box.image().size(), QImage::Format_RGB32);
    expected.fill(box.palette().color(QPalette::WindowText));
    QPainter p(&expected);
    p.setPen(QPen(Qt::yellow, 0));
    for (std::size_t i = 1; i < ys.size(); ++i) {
        const double x0 = w * (i - 1) / ys.size();
        const double x1 = w * i / ys.size();
        box.drawLine(static_cast<float>(x0), static_cast<float>(ys[i - 1]), static_cast<float>(x1),
                     static_cast<float>(ys[i]), qRgb(255, 255, 0));
        p.drawLine(QLineF(x0 / 15, ys[i - 1] / 15, x1 / 15, ys[i] / 15));
    }
    box.drawLine(0, static_cast<float>(h / 2), static_cast<float>(w), static_cast<float>(h / 2), qRgb(255, 0, 0));
    p.setPen(QPen(Qt::red, 0));
    p.drawLine(QLineF(0, h / 30, w / 15, h / 30));
    p.end();

    const QImage& got = box.image();
    int differ = 0;
    int lit = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            differ += got.pixel(x, y) != expected.pixel(x, y);
            lit += expected.pixel(x, y) != expected.pixel(0, got.height() - 1);
        }
    EXPECT_GT(lit, 400);
    EXPECT_EQ(differ, 0) << "of " << lit << " lit pixels";
}
