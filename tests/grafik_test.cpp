/*
 * Checks the plot that grafik draws from value counts, through a picture that records lines and
 * captions instead of painting them. Each test turns its values into counts, passes them to
 * grafik, then compares the recording with what the sorted values call for: a yellow line through
 * neighbouring values, then a red level line at their mean. The first two tests use coordinates or
 * totals worked out by hand, the last recomputes the plot value by value for random sets.
 */
#include "window/grafik.h"
#include "support/memory_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace Module1;

namespace {

struct Line {
    float x1, y1, x2, y2;
    Rgb colour;
    // Exact float equality is enough for the hand-worked cases, whose coordinates are whole
    // numbers; the random test compares within a tolerance instead.
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Line.
void PrintTo(const Line& l, std::ostream* os)
{
    *os << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ") rgb " << int{l.colour.red} << ","
        << int{l.colour.green} << "," << int{l.colour.blue};
}

// Lines pile up over successive grafik calls because nothing here clears them, while a caption
// replaces the one before.
struct RecordingPicture : PlotSurface {
    double pictureWidth() const override { return 1200; }
    double pictureHeight() const override { return 600; }
    void drawLine(float x1, float y1, float x2, float y2, Rgb c) override { lines.push_back({x1, y1, x2, y2, c}); }
    void setCaption(const std::string& t) override { caption = t; }
    void setDescription(const std::string& t) override { description = t; }
    std::string description;
    std::vector<Line> lines;
    // A starting text that differs from any "max=" caption, so a test can tell that the caption
    // was left alone.
    std::string caption = "график значений блока 256";
};

constexpr Rgb yellow{255, 255, 0};
constexpr Rgb red{255, 0, 0};

}  // namespace

TEST(Grafik, PlotsPointsMeanAndLargestValue)
{
    // For 0 1 2 3 a step is 1200/4 = 300 across and a unit is 600/3 = 200 high, y growing
    // downwards; the mean 1.5 lies at 200 * (3 - 1.5) = 300.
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
    // One value gives only its mean line, two give a segment and a mean line: 1 + 2 = 3.
    EXPECT_EQ(picture.lines.size(), 3u);
    EXPECT_EQ(picture.caption, "max=2");
}

// The plot from counts against the plot as it is defined, point by point from the
// sorted values: on many random sets, of bytes and of words, with runs long and short.
TEST(Grafik, CountsDrawWhatEveryValueWould)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const std::size_t range = round % 2 == 0 ? 256 : 65536;
        // Every third round draws from at most 3 distinct values, which makes long runs of equal
        // ones; the others allow up to 200.
        const std::size_t distinct = 1 + rng() % (round % 3 == 0 ? 3 : 200);
        std::vector<std::int32_t> pool(distinct);
        for (auto& v : pool) v = static_cast<std::int32_t>(rng() % range);
        Vals values(1 + rng() % 3000);
        for (auto& v : values) v = pool[rng() % distinct];
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(values.size()) + " values");

        RecordingPicture picture;
        grafik(countValues(values, range), picture);

        std::sort(values.begin(), values.end());
        const double n = static_cast<double>(values.size());
        // With all values zero the scale would divide by zero, so the height counts as 1 and the
        // plot lies on the bottom edge.
        const double m = values.back() == 0 ? 1.0 : values.back();
        const double sx = picture.pictureWidth() / n, sy = picture.pictureHeight() / m;
        std::vector<Line> literal;
        for (std::size_t i = 0; i + 1 < values.size(); ++i)
            literal.push_back({static_cast<float>(sx * static_cast<double>(i)), static_cast<float>(sy * (m - values[i])),
                               static_cast<float>(sx * static_cast<double>(i + 1)),
                               static_cast<float>(sy * (m - values[i + 1])), yellow});
        double sum = 0;
        for (std::int32_t v : values) sum += v;
        const auto meanY = static_cast<float>(sy * (m - sum / n));
        literal.push_back({0, meanY, static_cast<float>(picture.pictureWidth()), meanY, red});

        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(picture.lines.size(), literal.size());
        for (std::size_t i = 0; i < literal.size(); ++i) {
            const Line &got = picture.lines[i], &want = literal[i];
            ASSERT_TRUE(std::abs(got.x1 - want.x1) < 0.01f && std::abs(got.y1 - want.y1) < 0.01f &&
                        std::abs(got.x2 - want.x2) < 0.01f && std::abs(got.y2 - want.y2) < 0.01f && got.colour == want.colour)
                << "line " << i << ": " << testing::PrintToString(got) << " where " << testing::PrintToString(want);
        }
        EXPECT_EQ(picture.caption, "max=" + std::to_string(values.back()));
    }
}
