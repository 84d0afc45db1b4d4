#include "window/PictureBox.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <random>

#include "shared/pixel_line.h"
#include "window/grafik.h"
#include "support/gui.h"
#include "support/memory_steps.h"

// Lines within one pixel column are gathered into one span; the picture must look as if
// every line had been drawn.
TEST(PictureBox, GatheredLinesLookLikeEveryLineDrawn)
{
    // Comes before the box is made, because a Qt widget needs the application object to exist.
    application();
    PictureBox box;
    box.resize(257, 177);
    const double w = box.innerWidth();
    const double h = box.innerHeight();
    std::mt19937 rng(1);
    std::vector<double> ys(20000);
    // Only 1000 different heights for 20000 points, so many neighbours are equal and give level
    // lines. Sorted downwards, they make a line that climbs from left to right, since y grows
    // towards the bottom.
    for (auto& y : ys) y = h * static_cast<double>(rng() % 1000) / 1000.0;
    std::sort(ys.begin(), ys.end(), std::greater<>());

    QImage expected(box.image().size(), QImage::Format_RGB32);
    // The reference must start from the colour the box clears its picture to, or every untouched
    // pixel would count as different.
    expected.fill(box.palette().color(QPalette::WindowText));
    // RGB32 takes four bytes a pixel, so bytesPerLine() / 4 below is the row stride in pixels,
    // which may be more than the width.
    auto* pixels = reinterpret_cast<std::uint32_t*>(expected.bits());
    const auto line = [&](double x0, double y0, double x1, double y1, QRgb colour) {
        Module1::drawPixelLine(pixels, expected.width(), expected.height(), expected.bytesPerLine() / 4, x0, y0, x1, y1,
                               colour);
    };
    for (std::size_t i = 1; i < ys.size(); ++i) {
        const double count = static_cast<double>(ys.size());
        // Rounded to float before either drawing uses it. The reference divides these same floats
        // by 15; from the unrounded doubles an end could fall in another pixel and show as a false
        // difference.
        const auto x0 = static_cast<float>(w * static_cast<double>(i - 1) / count);
        const auto x1 = static_cast<float>(w * static_cast<double>(i) / count);
        box.drawLine(x0, static_cast<float>(ys[i - 1]), x1, static_cast<float>(ys[i]), qRgb(255, 255, 0));
        line(x0 / 15.0, static_cast<float>(ys[i - 1]) / 15.0, x1 / 15.0, static_cast<float>(ys[i]) / 15.0, qRgb(255, 255, 0));
    }
    // The red line comes last in both pictures and crosses the yellow ones, so the box must have
    // yellow spans beneath it where the reference has them.
    box.drawLine(0, static_cast<float>(h / 2), static_cast<float>(w), static_cast<float>(h / 2), qRgb(255, 0, 0));
    line(0, static_cast<float>(h / 2) / 15.0, static_cast<float>(w) / 15.0, static_cast<float>(h / 2) / 15.0, qRgb(255, 0, 0));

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

// A run of points drawn at once lights what its lines drawn one by one light, wherever its
// first and last points fall: alone in their columns or with others, the last one too.
TEST(PictureBox, ARunLightsWhatItsLinesLight)
{
    application();
    std::mt19937 rng(5);
    PictureBox blank;
    blank.resize(60, 20);
    for (int round = 0; round < 300; ++round) {
        PictureBox run, lines;
        run.resize(60, 20);
        lines.resize(60, 20);
        const double sx = 1.0 + static_cast<double>(rng() % 4000) / 100.0;  // from 15 points a pixel to one every 2.7
        const std::uint64_t i0 = rng() % 10, i1 = i0 + 1 + rng() % 200;
        const auto y = static_cast<float>(15 * (rng() % 16) + 7);  // within the inner area, inside the frame
        run.drawRun(sx, i0, i1, y, qRgb(255, 255, 0));
        for (std::uint64_t i = i0; i < i1; ++i)
            lines.drawLine(static_cast<float>(sx * static_cast<double>(i)), y, static_cast<float>(sx * static_cast<double>(i + 1)),
                           y, qRgb(255, 255, 0));
        ASSERT_TRUE(run.image() == lines.image()) << "sx " << sx << ", points " << i0 << " to " << i1;
        ASSERT_FALSE(run.image() == blank.image()) << "nothing drawn: sx " << sx << ", points " << i0 << " to " << i1;
    }
}

namespace {

// The plot as it is defined: every value a point, each point joined to the one before.
void grafikOfEveryValue(const Module1::Vals& sorted, PictureBox& box)
{
    // Needs at least one value, as n divides both the width and the sum.
    const std::int32_t n = static_cast<std::int32_t>(sorted.size());
    std::int32_t largest = 0;
    for (std::int32_t v : sorted) largest = std::max(largest, v);
    // When every value is 0 the scale is taken as 1, which puts the points on the bottom edge
    // instead of dividing by zero.
    const double m = largest == 0 ? 1.0 : largest;
    const double sx = box.innerWidth() / n;
    const double sy = box.innerHeight() / m;
    double sum = 0, px = 0, py = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double x = sx * i;
        // The largest value lies at y 0 and a 0 at the full height. For 0 1 2 3 the points are at
        // 0, 1/4, 1/2 and 3/4 of the width, and at 1, 2/3, 1/3 and 0 of the height.
        const double y = sy * (m - sorted[static_cast<std::size_t>(i)]);
        if (i > 0)
            box.drawLine(static_cast<float>(px), static_cast<float>(py), static_cast<float>(x), static_cast<float>(y),
                         qRgb(255, 255, 0));
        sum += sorted[static_cast<std::size_t>(i)];
        px = x;
        py = y;
    }
    // The mean line spans sx * n, the full width, while the last point lies one step short of it.
    // A single value has nothing to join, so this line is its whole plot.
    const double meanY = sy * (m - sum / n);
    box.drawLine(0.0f, static_cast<float>(meanY), static_cast<float>(sx * n), static_cast<float>(meanY), qRgb(255, 0, 0));
}

// grafik's picture: only the lines, through a box.
class BoxSurface final : public PlotSurface {
public:
    explicit BoxSurface(PictureBox& box) : box_(box) {}
    double pictureWidth() const override { return box_.innerWidth(); }
    double pictureHeight() const override { return box_.innerHeight(); }
    void drawLine(float x1, float y1, float x2, float y2, Rgb c) override
    {
        box_.drawLine(x1, y1, x2, y2, qRgb(c.red, c.green, c.blue));
    }
    void drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, Rgb c) override
    {
        box_.drawRun(sx, i0, i1, y, qRgb(c.red, c.green, c.blue));
    }
    // Texts are dropped, as only the pictures are compared.
    void setCaption(const std::string&) override {}
    void setDescription(const std::string&) override {}

private:
    // Not owned: the box must outlive the surface.
    PictureBox& box_;
};

}  // namespace

// The plot from counts draws pixel for pixel what the plot of every value draws.
TEST(PictureBox, PlotFromCountsLooksLikeThePlotOfEveryValue)
{
    application();
    std::mt19937 rng(9);
    // Sorts a copy, so the case keeps its values in their first order and countValues is given
    // them unsorted.
    const auto sortedOf = [](Module1::Vals v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    struct Case {
        const char* name;
        Module1::Vals values;
        std::size_t range;
    };
    std::vector<Case> cases = {{"one value", {5}, 256}, {"all 0", Module1::Vals(1000, 0), 256}, {"0 1 2 3", {0, 1, 2, 3}, 256}};
    // From 46 points, several pixels apart, to 70000, hundreds to a pixel column, so both sparse
    // and crowded plots are compared. Each value stays below its case's range: words, for one, run
    // from 3 to 3002 under 65536.
    Module1::Vals ternary(46), bytes(20000), words(256), spread(70000);
    for (auto& v : ternary) v = static_cast<std::int32_t>(rng() % 3);
    for (auto& v : bytes) v = static_cast<std::int32_t>(rng() % 256);
    for (auto& v : words) v = static_cast<std::int32_t>(3 + rng() % 3000);
    for (auto& v : spread) v = static_cast<std::int32_t>(rng() % 65536);
    cases.push_back({"46 ternary bytes", ternary, 256});
    cases.push_back({"20000 bytes", bytes, 256});
    cases.push_back({"a block of words", words, 65536});
    cases.push_back({"words of every kind", spread, 65536});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBox every, counted;
        // Both boxes need the same size, because the plot's scale comes from the inner width and
        // height.
        every.resize(257, 177);
        counted.resize(257, 177);
        grafikOfEveryValue(sortedOf(c.values), every);
        BoxSurface surface(counted);
        grafik(Module1::countValues(c.values, c.range), surface);
        EXPECT_TRUE(every.image() == counted.image());
    }
}

// The plot reaches the picture's edges: the mean line runs into the last column, and the
// line up from a 0 (on the bottom edge) lights the last row. Read from the image itself,
// not from a second drawing that would share a slip of the rasterizer's.
TEST(PictureBox, ThePlotReachesTheLastColumnAndTheLastRow)
{
    application();
    PictureBox box;
    box.resize(257, 177);
    BoxSurface surface(box);
    grafik(Module1::countValues({0, 1, 2}, 256), surface);  // the mean, 1, halfway up
    const QImage& image = box.image();
    const int right = image.width() - 1, bottom = image.height() - 1;
    const QColor red(qRgb(plotRed.red, plotRed.green, plotRed.blue));
    const QColor yellow(qRgb(plotYellow.red, plotYellow.green, plotYellow.blue));
    // Half the inner height, from box units to pixels by the 15, then to the image's own rows by
    // the device pixel ratio.
    const int meanRow = static_cast<int>(std::floor(box.innerHeight() / 2 / 15 * image.devicePixelRatio()));
    // The last of the three points is at 2/3 of the width, so no yellow line reaches this column
    // and only the mean line can colour it.
    EXPECT_EQ(image.pixelColor(right, meanRow), red) << "the mean line stops short of the last column";
    bool lastRowLit = false;
    // Any column will do, as how far the climbing line stays in the last row depends on its slope.
    for (int x = 0; x <= right; ++x) lastRowLit = lastRowLit || image.pixelColor(x, bottom) == yellow;
    EXPECT_TRUE(lastRowLit) << "nothing in the last row";
}
