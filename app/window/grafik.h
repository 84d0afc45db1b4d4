#pragma once
// The plot of a file's sorted values: a yellow line graph scaled to the picture, a red
// line at the mean, and "max=" with the largest value in the caption box.
#include <cstdint>
#include <string>

#include "base/values.h"  // Counts

struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// What the plot needs of the window: the picture's inner area in its own units (twips),
// lines that stay until something clears them, and the caption box.
class PlotSurface {
public:
    virtual ~PlotSurface() = default;
    virtual double pictureWidth() const = 0;
    virtual double pictureHeight() const = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2, Rgb colour) = 0;
    // The caption under the picture, which the plot owns: it shows "max=" there.
    virtual void setCaption(const std::string& text) = 0;
    // What the plot shows, in words, for a screen reader.
    virtual void setDescription(const std::string& text) = 0;
    // The points i0 to i1 of one value, at x = sx * i and the height y, each joined to the
    // next: what drawLine draws for each pair, in fewer calls where a surface can.
    virtual void drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, Rgb colour)
    {
        for (std::uint64_t i = i0; i < i1; ++i)
            drawLine(static_cast<float>(sx * static_cast<double>(i)), y, static_cast<float>(sx * static_cast<double>(i + 1)), y,
                     colour);
    }
};

inline constexpr Rgb plotYellow{255, 255, 0};
inline constexpr Rgb plotRed{255, 0, 0};

// Draws the values that counts gives, sorted ascending, over whatever the picture holds:
// value i has index i among them, point i stands at (W/n * i, H/M * (M - value)), and
// consecutive points are joined. The points of one value lie on one horizontal line, a
// run the surface draws at once: the time grows with the number of distinct values, not
// with the number of values. No values draw nothing.
void grafik(const Module1::Counts& counts, PlotSurface& surface);
