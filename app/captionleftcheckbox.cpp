#include "app/captionleftcheckbox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void CaptionLeftCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    const int indicatorWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    QStyleOptionButton indicator = option;
    indicator.rect = QRect(width() - indicatorWidth, (height() - indicatorHeight) / 2,
                           indicatorWidth, indicatorHeight);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    const QRect textRect(0, 0, width() - indicatorWidth - 4, height());
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         option.palette, isEnabled(), text(), QPalette::WindowText);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect =
            option.fontMetrics.boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter, text())
                .adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool CaptionLeftCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}
