#pragma once
// The one window: seven buttons, five text boxes and the picture box, each running
// one operation inside its click.
#include <QWidget>
#include <string>

#include "app/grafik.h"

class QLineEdit;
class QPushButton;
class PictureBox;

class Form1 : public QWidget, public PlotSurface {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    // PlotSurface, for grafik.
    double pictureWidth() const override;
    double pictureHeight() const override;
    void drawLine(float x1, float y1, float x2, float y2, Rgb colour) override;
    void setCaption(const std::string& text) override;

private:
    void createControls();
    void connectOperations();
    std::string baseName(const char* textBox) const;

    PictureBox* picture_ = nullptr;
};
