// The main window's note of the link to the board.

#include "app/mainform.h"

#include "ui_mainform.h"

#include "board/Wires.h"
#include "chips/FieldChoices.h"
#include "dialogs/boardlinkform.h"
#include "links/DeviceSearch.h"
#include "links/LinkChoice.h"
#include "links/LinkTable.h"
#include "sim/RegisterDecode.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>

#include <utility>

namespace {

// The menu bar places and sizes its corner widget only when the widget is set or shown, not
// when its text grows: it is set again with each text, so that a longer one (another link,
// " · not locked" after a send) shows whole instead of cut at the old width.
void setCornerText(QMenuBar* bar, QLabel* label, const QString& text)
{
    label->setText(text);
    bar->setCornerWidget(label, Qt::TopRightCorner);
}

} // namespace

void TfrmMainForm::showLink(const QString& description, bool portAddressApplies)
{
    auto* label = ui->mmuMainMenu->findChild<QLabel*>(QStringLiteral("lblBoardLink"));
    if (!label) {
        label = new QLabel(ui->mmuMainMenu);
        label->setObjectName(QStringLiteral("lblBoardLink"));
        label->setContentsMargins(0, 0, 6, 0);
    }
    linkText_ = QStringLiteral("Board link: ") + description;
    setCornerText(ui->mmuMainMenu, label, linkText_);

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

void TfrmMainForm::showMuxout(const Chips::ChipRow& chip, const std::string& functionWord)
{
    auto* label = ui->mmuMainMenu->findChild<QLabel*>(QStringLiteral("lblBoardLink"));
    if (!label)
        return;
    const std::optional<bool> high = link_->readMuxout(portAddress_);
    if (!high) {
        setCornerText(ui->mmuMainMenu, label, linkText_);
        return;
    }
    using Chips::Muxout;
    const auto muxout =
        static_cast<Muxout>(RegisterDecode::decodeRegister(chip, functionWord)
                                .value(Chips::muxoutField(chip))
                                .value_or(static_cast<std::uint32_t>(Muxout::ThreeState)));
    const bool lockDetect =
        muxout == Muxout::DigitalLockDetect || muxout == Muxout::OpenDrainLockDetect;
    const char* state = *high ? (lockDetect ? "locked" : "MUXOUT high")
                              : (lockDetect ? "not locked" : "MUXOUT low");
    setCornerText(ui->mmuMainMenu, label,
                  linkText_ + QString::fromUtf8(" · ") + QString::fromUtf8(state));
}

void TfrmMainForm::setBoardLink(BoardLink& link, const LinkChoice& choice)
{
    link_ = &link;
    *linkChoice_ = choice;
    showLink(QString::fromStdString(describeLink(choice)), LinkTable::of(choice).hasPortAddress);
    showSettingsFileInTitle();
}

const LinkChoice& TfrmMainForm::boardLinkChoice() const
{
    return *linkChoice_;
}

void TfrmMainForm::setLinkChooser(DeviceSystems devices,
                                  std::function<void(const LinkChoice&)> choose)
{
    linkDevices_ = std::make_unique<DeviceSystems>(std::move(devices));
    linkChooser_ = std::move(choose);
    mnuBoardLink_->setEnabled(true);
}

void TfrmMainForm::mnuBoardLinkClick()
{
    if (!linkChooser_ || !linkDevices_)
        return;
    TfrmBoardLink dialog(this, *linkChoice_, *linkDevices_);
    // The link in use chosen again stays as it is: the virtual board keeps what it received,
    // the capture goes on.
    if (dialog.exec() != QDialog::Accepted || !dialog.choice() || *dialog.choice() == *linkChoice_)
        return;
    linkChooser_(*dialog.choice());
}

void TfrmMainForm::removeVirtualBoardEntry()
{
    delete findChild<QAction*>(QStringLiteral("mnuVirtualBoard"));
}
