#include "app/grafik.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Module1;

namespace {

struct Line {
    float x1, y1, x2, y2;
    Rgb colour;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os)
{
    *os << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ") rgb " << int{l.colour.red} << ","
        << int{l.colour.green} << "," << int{l.colour.blue};
}

struct RecordingPicture : PlotSurface {
    double pictureWidth() const override { return 1200; }
    double pictureHeight() const override { return 600; }
    void drawLine(float x1, float y1, float x2, float y2, Rgb c) override { lines.push_back({x1, y1, x2, y2, c}); }
    void setCaption(const std::string& t) override { caption = t; }
    void setDescription(const std::string& t) override { description = t; }
    std::string description;
    std::vector<Line> lines;
    std::string caption = "график значений блока 256";
};

constexpr Rgb yellow{255, 255, 0};
constexpr Rgb red{255, 0, 0};

}  // namespace

TEST(Grafik, PlotsPointsMeanAndLargestValue)
{
    const struct {
        const char* name;
        Vals values;
        std::vector<Line> lines;
        std::string caption;
    } cases[] = {
        {"0 1 2 3",
         {0, 1, 2, 3},
         {{0, 600, 300, 400, yellow}, {300, 400, 600, 200, yellow}, {600, 200, 900, 0, yellow}, {0, 300, 1200, 300, red}},
         "max=3"},
        {"all 0", {0, 0, 0}, {{0, 600, 400, 600, yellow}, {400, 600, 800, 600, yellow}, {0, 600, 1200, 600, red}}, "max=0"},
        {"one value", {5}, {{0, 0, 1200, 0, red}}, "max=5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPicture picture;
        grafik(countValues(c.values, 256), picture);
        EXPECT_EQ(picture.lines, c.lines);
        EXPECT_EQ(picture.caption, c.caption);
    }
}

TEST(Grafik, PlotsPileUpAndEmptyDrawsNothing)
{
    RecordingPicture picture;
    grafik(Counts(256), picture);
    EXPECT_TRUE(picture.lines.empty());
    EXPECT_EQ(picture.caption, "график значений блока 256");
    grafik(countValues({5}, 256), picture);
    grafik(countValues({1, 2}, 256), picture);
    EXPECT_EQ(picture.lines.size(), 3u);
    EXPECT_EQ(picture.caption, "max=2");
}
