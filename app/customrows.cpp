#include "app/customrows.h"

#include "app/leavingfocus.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// A control's place in the row: its column's left, the row's full height.
QLineEdit* addEditControl(QWidget* row, int left, int width)
{
    auto* edit = new QLineEdit(row);
    edit->setGeometry(left, 0, width, CustomRow::rowHeight);
    edit->show();
    return edit;
}

QPushButton* addButtonControl(QWidget* row, int left, int width)
{
    auto* button = new QPushButton(QStringLiteral("X"), row);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setGeometry(left, 0, width, CustomRow::rowHeight);
    button->show();
    return button;
}

} // namespace

CustomRowBlock::CustomRowBlock(QWidget* area, int top) : QWidget(area)
{
    setGeometry(0, top, CustomRow::rowRight, 0);
    show();
}

CustomRow::CustomRow(CustomRowBlock* block, int top)
    : QWidget(block),
      top_(top),
      binary_(addEditControl(this, 3, 337)),
      hex_(addEditControl(this, 341, 121)),
      length_(addEditControl(this, 463, 60)),
      remove_(addButtonControl(this, 527, rowHeight))
{
    setGeometry(0, top - block->y(), rowRight, rowHeight);
    block->resize(rowRight, std::max(block->height(), geometry().bottom() + 1));
    ++block->created_;
    ++block->held_;
    length_->setText(QStringLiteral("24"));
    hex_->installEventFilter(this);
    show();
}

void CustomRow::discard()
{
    // No leave handling for an edit that is going away, even if it holds the focus.
    hex_->removeEventFilter(this);
    delete binary_;
    delete hex_;
    delete length_;
    hide();
    deleteLater();
    auto* block = static_cast<CustomRowBlock*>(parentWidget());
    if (--block->held_ == 0) {
        block->hide();
        block->deleteLater();
    }
}

bool CustomRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == hex_ && isLeavingFocus(*event))
        emit hexLeft();
    return QObject::eventFilter(watched, event);
}
