// The main window's note of the link to the board.

#include "app/mainform.h"

#include "ui_mainform.h"

#include "dialogs/boardlinkform.h"
#include "links/LinkTable.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>

#include <utility>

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

void TfrmMainForm::setBoardLink(BoardLink& link, const LinkChoice& choice)
{
    link_ = &link;
    linkChoice_ = choice;
    showLink(QString::fromStdString(describeLink(choice)), LinkTable::of(choice).hasPortAddress);
    showSettingsFileInTitle();
}

void TfrmMainForm::setLinkChooser(DeviceSystems devices,
                                  std::function<void(const LinkChoice&)> choose)
{
    linkDevices_ = std::move(devices);
    linkChooser_ = std::move(choose);
    mnuBoardLink_->setEnabled(true);
}

void TfrmMainForm::mnuBoardLinkClick()
{
    if (!linkChooser_ || !linkDevices_)
        return;
    TfrmBoardLink dialog(this, linkChoice_, *linkDevices_);
    if (dialog.exec() != QDialog::Accepted || !dialog.choice())
        return;
    linkChooser_(*dialog.choice());
}

void TfrmMainForm::removeVirtualBoardEntry()
{
    delete findChild<QAction*>(QStringLiteral("mnuVirtualBoard"));
}
