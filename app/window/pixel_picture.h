#pragma once
// The plot's lines in twips, turned into the pixels of a picture: what the window's
// picture box draws, with no Qt, so that the page draws the very same pixels by the same
// code (compiled to WebAssembly). Lines that begin and end in one pixel column, as the
// joins between millions of sorted values do, cover together one vertical span of it:
// they are gathered and drawn as that span.
#include <cstdint>
#include <optional>

class PixelPicture {
public:
    virtual ~PixelPicture() = default;

    // A line in twips, relative to the inner area.
    void drawLine(float x1, float y1, float x2, float y2, std::uint32_t colour);
    // The points i0 to i1 at x = sx * i (twips) and the height y, each joined to the next,
    // as drawLine draws them pair by pair, in a few calls for each pixel column: of the
    // joins that begin and end in one column only the first changes what it shows.
    void drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, std::uint32_t colour);
    // Draws the span gathered, if any: before the pixels are looked at.
    void flushRun();

protected:
    // A line from (x1, y1) to (x2, y2) in pixels of the picture (not of the device).
    virtual void paint(double x1, double y1, double x2, double y2, std::uint32_t colour) = 0;
    // A span is gathered: what is painted will change.
    virtual void gathering() {}

private:
    struct ColumnRun {
        int column;
        std::uint32_t colour;
        double x, top, bottom;
    };
    std::optional<ColumnRun> run_;
};
