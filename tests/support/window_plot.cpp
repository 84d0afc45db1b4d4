// The window's plot of a file's bytes, as pixels: the real Form1 on the offscreen platform
// plots the file into a fresh Picture1, and its image goes to standard output as a line
// "WIDTH HEIGHT" and then the pixels' red, green and blue bytes, row by row. The page's
// test holds the page's plot to it.
#include <QApplication>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/values.h"
#include "window/Form1.h"
#include "window/PictureBox.h"
#include "window/grafik.h"

int main(int argc, char* argv[])
{
    if (argc != 2) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Module1::Counts counts(256);
    for (const char b : bytes) ++counts[static_cast<unsigned char>(b)];
    Form1 form;
    grafik(counts, form);
    const QImage& image = form.findChild<PictureBox*>("Picture1")->image();
    std::printf("%d %d\n", image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            std::putchar(qRed(p));
            std::putchar(qGreen(p));
            std::putchar(qBlue(p));
        }
    return 0;
}
