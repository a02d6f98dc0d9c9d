// The main window's note of the link to the board.

#include "app/mainform.h"

#include "ui_mainform.h"

#include <QLabel>
#include <QMenuBar>

void TfrmMainForm::showLink(const QString& description, bool portAddressApplies)
{
    auto* label = ui->mmuMainMenu->findChild<QLabel*>(QStringLiteral("lblBoardLink"));
    if (!label) {
        label = new QLabel(ui->mmuMainMenu);
        label->setObjectName(QStringLiteral("lblBoardLink"));
        label->setContentsMargins(0, 0, 6, 0);
        ui->mmuMainMenu->setCornerWidget(label, Qt::TopRightCorner);
    }
    label->setText(QStringLiteral("Board link: ") + description);

    // The menu's texts stay as they are; the reason shows as the item's tip.
    const QString reason =
        portAddressApplies
            ? QString()
            : QStringLiteral("The port address doesn't apply: the board is linked through ") +
                  description + QStringLiteral(", not a parallel port.");
    ui->mnuPortToUse->setEnabled(portAddressApplies);
    ui->mnuPortToUse->setToolTip(reason);
    ui->mnuPortToUse->setStatusTip(reason);
    label->setToolTip(reason);
    ui->mnuSettings->setToolTipsVisible(!portAddressApplies);
}
