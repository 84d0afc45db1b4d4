#pragma once
// The one window: seven buttons, five text boxes and the picture box, made from the
// controls table, each button running its operation inside its click.
#include <QWidget>
#include <array>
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
    QLineEdit* box(ControlId id) const;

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
    QWidget* createControl(const Control& c);
    void nameControls();
    void connectOperations();
    void run(const Operation& op, const Control& button);
    template <class T>
    T* widget(ControlId id) const { return static_cast<T*>(widgets_[static_cast<std::size_t>(id)]); }
    PictureBox* Picture1() const;
    QLineEdit* Text3() const;

    std::array<QWidget*, controlCount> widgets_{};  // by ControlId
};
