#include "app/customrows.h"

#include "app/leavingfocus.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

QLineEdit* addEditControl(QWidget* area, int top, int left, int width)
{
    auto* edit = new QLineEdit(area);
    edit->setGeometry(left, top, width, CustomRow::rowHeight);
    edit->show();
    return edit;
}

QPushButton* addButtonControl(QWidget* area, int top, int left, int width)
{
    auto* button = new QPushButton(QStringLiteral("X"), area);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setGeometry(left, top, width, CustomRow::rowHeight);
    button->show();
    return button;
}

} // namespace

// The record is a child of the area created before its controls, so the area, which deletes
// its children in creation order, never leaves it pointing at a destroyed control it would use.
CustomRow::CustomRow(QWidget* area, int top)
    : QObject(area),
      top_(top),
      binary_(addEditControl(area, top, 3, 337)),
      hex_(addEditControl(area, top, 341, 121)),
      length_(addEditControl(area, top, 463, 60)),
      remove_(addButtonControl(area, top, 527, rowHeight))
{
    length_->setText(QStringLiteral("24"));
    hex_->installEventFilter(this);
}

void CustomRow::discard()
{
    // No leave handling for an edit that is going away, even if it holds the focus.
    hex_->removeEventFilter(this);
    delete binary_;
    delete hex_;
    delete length_;
    remove_->hide();
    remove_->deleteLater();
    deleteLater();
}

bool CustomRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == hex_ && isLeavingFocus(*event))
        emit hexLeft();
    return QObject::eventFilter(watched, event);
}
