#include "window/pixel_picture.h"

#include <algorithm>
#include <cmath>

#include "window/twips.h"

namespace {

// floor(x) for the coordinates of a picture, without a library call per line.
int pixelColumn(double x)
{
    const int t = static_cast<int>(x);
    return t > x ? t - 1 : t;
}

}  // namespace

void PixelPicture::flushRun()
{
    if (!run_) return;
    const ColumnRun run = *run_;
    run_.reset();
    paint(run.x, run.top, run.x, run.bottom, run.colour);
}

void PixelPicture::drawLine(float x1, float y1, float x2, float y2, std::uint32_t colour)
{
    constexpr double k = twipsPerPixel;
    const double px1 = x1 / k, py1 = y1 / k, px2 = x2 / k, py2 = y2 / k;
    const int column = pixelColumn(px1);
    const bool oneColumn = column == pixelColumn(px2);
    const double top = std::min(py1, py2);
    const double bottom = std::max(py1, py2);
    if (oneColumn && run_ && run_->column == column && run_->colour == colour) {
        run_->top = std::min(run_->top, top);
        run_->bottom = std::max(run_->bottom, bottom);
        return;
    }
    flushRun();
    if (oneColumn) {
        run_ = ColumnRun{column, colour, px1, top, bottom};
        gathering();
        return;
    }
    paint(px1, py1, px2, py2, colour);
}

void PixelPicture::drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, std::uint32_t colour)
{
    const auto x = [sx](std::uint64_t i) { return static_cast<float>(sx * static_cast<double>(i)); };
    // The column of point i, as drawLine finds it.
    const auto column = [&x](std::uint64_t i) { return pixelColumn(x(i) / double{twipsPerPixel}); };
    for (std::uint64_t i = i0; i < i1;) {
        const int here = column(i);
        // The first point in a later column: near the estimate, exactly by the columns.
        const double estimate = std::ceil((here + 1) * double{twipsPerPixel} / sx);
        std::uint64_t k = estimate > static_cast<double>(i + 1) ? static_cast<std::uint64_t>(std::min(estimate, 1e18)) : i + 1;
        while (k > i + 1 && column(k - 1) > here) --k;
        while (k <= i1 && column(k) <= here) ++k;
        drawLine(x(i), y, x(i + 1), y, colour);
        if (k > i + 1 && k <= i1) drawLine(x(k - 1), y, x(k), y, colour);  // the join out of the column
        i = std::max(i + 1, k);
    }
}
