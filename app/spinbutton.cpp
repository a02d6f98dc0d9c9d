#include "app/spinbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

#include <algorithm>

SpinButton::SpinButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

QRect SpinButton::halfRect(Half half) const
{
    const int top = height() / 2;
    if (half == Half::Top)
        return QRect(0, 0, width(), top);
    if (half == Half::Bottom)
        return QRect(0, top, width(), height() - top);
    return {};
}

SpinButton::Half SpinButton::halfAt(const QPoint& pos) const
{
    if (halfRect(Half::Top).contains(pos))
        return Half::Top;
    if (halfRect(Half::Bottom).contains(pos))
        return Half::Bottom;
    return Half::None;
}

void SpinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (Half half : {Half::Top, Half::Bottom}) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = halfRect(half);
        const bool down = pressed_ == half && pressedInside_;
        option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);

        QStyleOption arrow = option;
        const int side = std::min(option.rect.width(), option.rect.height()) - 2;
        arrow.rect = QRect(0, 0, side, side);
        arrow.rect.moveCenter(option.rect.center() + (down ? QPoint(1, 1) : QPoint()));
        style()->drawPrimitive(half == Half::Top ? QStyle::PE_IndicatorArrowUp
                                                 : QStyle::PE_IndicatorArrowDown,
                               &arrow, &painter, this);
    }
}

void SpinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = halfAt(event->position().toPoint());
    pressedInside_ = pressed_ != Half::None;
    update();
}

void SpinButton::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ == Half::None)
        return;
    const bool inside = halfAt(event->position().toPoint()) == pressed_;
    if (inside != pressedInside_) {
        pressedInside_ = inside;
        update();
    }
}

void SpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressed_ == Half::None) {
        event->ignore();
        return;
    }
    const Half clicked = halfAt(event->position().toPoint()) == pressed_ ? pressed_ : Half::None;
    pressed_ = Half::None;
    pressedInside_ = false;
    update();
    if (clicked == Half::Top)
        emit topClick();
    else if (clicked == Half::Bottom)
        emit bottomClick();
}

void SpinButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        pressed_ = Half::None;
        pressedInside_ = false;
    }
    QWidget::changeEvent(event);
}
