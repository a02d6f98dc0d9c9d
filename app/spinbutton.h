#pragma once

#include <QWidget>

// A spin button of two halves, one above the other, each a small button with an arrow.
// A click on a half (press and release on the same half) emits its own signal. It takes
// no keyboard focus.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {17, 22}; }

    enum class Half { None, Top, Bottom };
    // The half under a point of the widget.
    Half halfAt(const QPoint& pos) const;

signals:
    void topClick();
    void bottomClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect halfRect(Half half) const;

    Half pressed_ = Half::None;
    bool pressedInside_ = false;
};
