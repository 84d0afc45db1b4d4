/*
 * Scales the values so that the first sits at the left edge and the largest at the top, joins
 * neighbours with lines, then adds the mean line and the texts.
 */
#include "app/grafik.h"

#include <cstdio>

#include "core/arrays.h"

void grafik(const Module1::Vals& values, PlotSurface& surface)
{
    const std::int32_t n = Module1::countVals(values);
    if (n == 0) return;  // no scale for no values
    const std::int32_t largest = Module1::maxVal(values);
    // A largest value of 0 would make sy divide by zero; with 1, zeros lie along the bottom edge.
    const double m = largest == 0 ? 1.0 : largest;
    const double sx = surface.pictureWidth() / n;
    const double sy = surface.pictureHeight() / m;
    constexpr Rgb yellow{255, 255, 0};
    constexpr Rgb red{255, 0, 0};

    double sum = 0;
    double px = 0;
    double py = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double x = sx * i;
        // y grows downwards: with height 100 and m 4, the value 4 lands at 0, 1 at 75 and 0 at
        // 100.
        const double y = sy * (m - values[static_cast<std::size_t>(i)]);
        if (i > 0)
            surface.drawLine(static_cast<float>(px), static_cast<float>(py), static_cast<float>(x),
                             static_cast<float>(y), yellow);
        sum += values[static_cast<std::size_t>(i)];
        px = x;
        py = y;
    }
    const double meanY = sy * (m - sum / n);
    surface.drawLine(0.0f, static_cast<float>(meanY), static_cast<float>(sx * n), static_cast<float>(meanY), red);
    surface.setCaption("max=" + std::to_string(largest));
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.4g", sum / n);
    surface.setDescription(std::to_string(n) + (n == 1 ? " value" : " values") + ", largest " + std::to_string(largest) +
                           ", mean " + mean);
}
