#pragma once
// One rasterizer of the plot's lines, for every front end that shows the plot: the window
// draws into its picture's image with it, and so does the page, this very code compiled
// to WebAssembly (web/page_rules.cpp), so that both light the same pixels. A line one pixel wide, without
// smoothing: its ends fall in the pixels that hold them, and Bresenham's steps join them.
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Module1 {

// Lights the pixels of the line from (x1, y1) to (x2, y2), in pixels, in an image of
// width by height pixels whose rows are stride pixels apart; what falls outside is left out.
inline void drawPixelLine(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride, double x1, double y1,
                          double x2, double y2, std::uint32_t colour)
{
    int x = static_cast<int>(std::floor(x1)), y = static_cast<int>(std::floor(y1));
    const int xe = static_cast<int>(std::floor(x2)), ye = static_cast<int>(std::floor(y2));
    const int dx = std::abs(xe - x), dy = -std::abs(ye - y);
    const int stepX = x < xe ? 1 : -1, stepY = y < ye ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * stride + x] = colour;
        if (x == xe && y == ye) return;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

}  // namespace Module1
