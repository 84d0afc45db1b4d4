// The window's own rules that the page needs beside the library, compiled from the
// window's code into a WebAssembly module of the page (scripts/web): the plot, drawn into
// the picture's pixels as the window draws it (grafik, PixelPicture, drawPixelLine), and
// the number box, read as the window reads it (readNumber, roundToInt32).
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "shared/pixel_line.h"
#include "window/grafik.h"
#include "window/number_reader.h"
#include "window/pixel_picture.h"
#include "window/twips.h"

namespace {

// The page's Picture1: RGBA bytes, as a canvas's ImageData holds them, black at first.
class PagePicture final : public PixelPicture, public PlotSurface {
public:
    PagePicture(int width, int height)
        : pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u), width_(width), height_(height)
    {
    }

    double pictureWidth() const override { return width_ * double{twipsPerPixel}; }
    double pictureHeight() const override { return height_ * double{twipsPerPixel}; }
    void drawLine(float x1, float y1, float x2, float y2, Rgb colour) override
    {
        PixelPicture::drawLine(x1, y1, x2, y2, rgba(colour));
    }
    void drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, Rgb colour) override
    {
        PixelPicture::drawRun(sx, i0, i1, y, rgba(colour));
    }
    void setCaption(const std::string& text) override { caption = text; }
    void setDescription(const std::string& text) override { description = text; }

    std::vector<std::uint32_t> pixels;
    std::string caption, description;

protected:
    void paint(double x1, double y1, double x2, double y2, std::uint32_t colour) override
    {
        Module1::drawPixelLine(pixels.data(), width_, height_, width_, x1, y1, x2, y2, colour);
    }

private:
    // Red first in memory, then green, blue and an opaque alpha.
    static std::uint32_t rgba(Rgb c)
    {
        return 0xFF000000u | std::uint32_t{c.blue} << 16 | std::uint32_t{c.green} << 8 | std::uint32_t{c.red};
    }

    int width_, height_;
};

}  // namespace

extern "C" {

// A picture of width by height pixels, black; null where no memory could be had.
PagePicture* zorbaton_page_picture(int width, int height) { return new (std::nothrow) PagePicture(width, height); }

// Its pixels: width by height RGBA bytes, row by row.
std::uint32_t* zorbaton_page_pixels(PagePicture* picture) { return picture->pixels.data(); }

// The plot of the values counts[0, n) give (each count exact below 2^53) over what the
// picture holds; its caption and its description in words then stand until the next one.
void zorbaton_page_plot(PagePicture* picture, const double* counts, std::size_t n)
{
    Module1::Counts c(counts, counts + n);
    picture->caption.clear();  // no values draw nothing, and say nothing
    picture->description.clear();
    grafik(c, *picture);
    picture->flushRun();
}

const char* zorbaton_page_caption(const PagePicture* picture) { return picture->caption.c_str(); }
const char* zorbaton_page_description(const PagePicture* picture) { return picture->description.c_str(); }

// The n of the factorial's box: 1 with *n set where the text reads as a 32-bit number, 0
// where it is out of that range.
int zorbaton_page_number(const char* text, std::int32_t* n)
{
    const std::optional<std::int32_t> read = Module1::roundToInt32(Module1::readNumber(text));
    if (read) *n = *read;
    return read ? 1 : 0;
}
}
