#pragma once
// The one window: seven buttons, five text boxes and the picture box, each button
// running one operation of the operations table inside its click.
#include <QWidget>
#include <string>

#include "window/controls.h"
#include "window/grafik.h"
#include "shared/operations.h"

class QLineEdit;
class QPushButton;
class PictureBox;

class Form1 : public QWidget, public PlotSurface {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    QPushButton* button(const Operation& op) const;
    QLineEdit* box(Box b) const;

    // A file handed over from outside (the file manager, a drop): its base goes into the
    // box of the format it belongs to. No operation runs.
    void takeFile(const std::string& path);

    // PlotSurface, for grafik.
    double pictureWidth() const override;
    double pictureHeight() const override;
    void drawLine(float x1, float y1, float x2, float y2, Rgb colour) override;
    void setCaption(const std::string& text) override;
    void setDescription(const std::string& text) override;
    void drawRun(double sx, std::uint64_t i0, std::uint64_t i1, float y, Rgb colour) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void nameControls();
    void connectOperations();
    void run(const Operation& op);

    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    PictureBox* Picture1 = nullptr;
};
