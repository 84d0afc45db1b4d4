/*
 * Goes over the counts twice: the first pass gathers the total, sum and largest value that fix
 * both scales, the second draws steps and runs from them, before the mean line and texts.
 */
#include "window/grafik.h"

#include <cstdio>

void grafik(const Module1::Counts& counts, PlotSurface& surface)
{
    std::uint64_t n = 0;
    double sum = 0;
    std::size_t largest = 0;
    for (std::size_t v = 0; v < counts.size(); ++v) {
        if (counts[v] == 0) continue;
        n += counts[v];
        sum += static_cast<double>(v) * static_cast<double>(counts[v]);
        largest = v;
    }
    // Leaves the old caption and description standing too.
    if (n == 0) return;  // no scale for no values
    // If every value is 0, a height of 1 avoids dividing by zero and puts the line at the bottom.
    const double m = largest == 0 ? 1.0 : static_cast<double>(largest);
    const double sx = surface.pictureWidth() / static_cast<double>(n);
    const double sy = surface.pictureHeight() / m;

    std::uint64_t i = 0;  // the index of the value's first point
    double px = 0;
    double py = 0;
    for (std::size_t v = 0; v < counts.size(); ++v) {
        if (counts[v] == 0) continue;
        const double x = sx * static_cast<double>(i);
        const double y = sy * (m - static_cast<double>(v));
        if (i > 0)
            surface.drawLine(static_cast<float>(px), static_cast<float>(py), static_cast<float>(x), static_cast<float>(y),
                             plotYellow);
        const std::uint64_t first = i;
        i += counts[v];
        // The next step starts at this run's last point: counts {2, 0, 3} give value 2 the points
        // 2 to 4.
        px = sx * static_cast<double>(i - 1);
        py = y;
        if (counts[v] > 1) surface.drawRun(sx, first, i - 1, static_cast<float>(y), plotYellow);
    }
    const double meanY = sy * (m - sum / static_cast<double>(n));
    // Spans the full width, one step beyond the last point at n - 1.
    surface.drawLine(0.0f, static_cast<float>(meanY), static_cast<float>(sx * static_cast<double>(n)),
                     static_cast<float>(meanY), plotRed);
    surface.setCaption("max=" + std::to_string(largest));
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.4g", sum / static_cast<double>(n));
    surface.setDescription(std::to_string(n) + (n == 1 ? " value" : " values") + ", largest " + std::to_string(largest) +
                           ", mean " + mean);
}
