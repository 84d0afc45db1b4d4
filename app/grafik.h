#pragma once
// The plot of a file's sorted values: a yellow line graph scaled to the picture, a red
// line at the mean, and "max=" with the largest value in the caption box.
#include <cstdint>
#include <string>

#include "core/types.h"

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
};

// Draws values in array order over whatever the picture holds; an empty values draws nothing.
void grafik(const Module1::Vals& values, PlotSurface& surface);
