#pragma once
// Picture1: a picture box that keeps every line drawn into it in a backing image, so
// lines survive repaints and memory stays the same however many are drawn.
#include <QFrame>
#include <QImage>
#include <cstdint>
#include <optional>

class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The inner area, in twips.
    double innerWidth() const;
    double innerHeight() const;
    // A line in twips, relative to the inner area.
    void drawLine(float x1, float y1, float x2, float y2, QRgb colour);
    // The points i0 to i1 at x = sx * i (twips) and the height y, each joined to the next,
    // as drawLine draws them pair by pair, in a few calls for each pixel column: of the
    // joins that begin and end in one column only the first changes what it shows.
    void drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, QRgb colour);
    // Everything drawn so far.
    const QImage& image();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lines that begin and end in one pixel column, as the lines between the points of
    // millions of sorted values do, cover together one vertical span of it: they are
    // gathered and drawn as that span.
    struct ColumnRun {
        int column;
        QRgb colour;
        double x, top, bottom;
    };
    void ensureImage();
    void flushRun();
    void paintLine(const QLineF& line, QRgb colour);

    QImage image_;
    std::optional<ColumnRun> run_;
};
