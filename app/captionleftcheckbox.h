#pragma once

#include <QCheckBox>

// A check box whose caption stands at its left edge and whose box stands at its right edge,
// so that the caption lines up with the labels above it and the box with the fields.
class CaptionLeftCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
