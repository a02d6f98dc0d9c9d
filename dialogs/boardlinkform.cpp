#include "dialogs/boardlinkform.h"

#include "board/PortError.h"
#include "dialogs/errorreport.h"
#include "links/LinkTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

constexpr std::string_view linesPart = ":strobe=";

QString qText(const std::string& text)
{
    return QString::fromStdString(text);
}

const LinkKind& rowAt(const QComboBox& kinds)
{
    return *LinkTable::rows().at(static_cast<std::size_t>(kinds.currentIndex()));
}

// Whether the row's text names the three lines, and the part of its form between the name
// and the lines ("CHIP", "[:VID:PID][:SERIAL]"): empty when the text names no device.
bool takesLines(const LinkKind& row)
{
    return row.form.find(linesPart) != std::string::npos;
}

std::string devicePartOf(const LinkKind& row, const std::string& text)
{
    std::string part = text.substr(std::min(text.size(), row.name.size()));
    if (const std::size_t lines = part.find(linesPart); lines != std::string::npos)
        part.erase(lines);
    if (part.starts_with(':'))
        part.erase(0, 1);
    return part;
}

constexpr std::string_view muxoutPart = "muxout=";

// The MUXOUT input a link's text names ("4", "!3", "ack"); empty when it names none.
std::string muxoutOf(const std::string& text)
{
    const std::size_t start = text.find(muxoutPart);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + muxoutPart.size();
    return text.substr(from, text.find_first_of(",:", from) - from);
}

std::string lineText(const LinkLine& line)
{
    return (line.inverted ? "!" : "") + std::to_string(line.pin);
}

} // namespace

TfrmBoardLink::TfrmBoardLink(QWidget* owner, const LinkChoice& current, DeviceSystems devices)
    : QDialog(owner), current_(current), devices_(std::move(devices))
{
    setObjectName(QStringLiteral("frmBoardLink"));
    setWindowTitle(QStringLiteral("Board Link"));

    kinds_ = new QComboBox(this);
    kinds_->setObjectName(QStringLiteral("cboLinkKind"));
    for (const LinkKind* row : LinkTable::rows())
        kinds_->addItem(qText(row->name + " \u2014 " + row->what));

    foundList_ = new QListWidget(this);
    foundList_->setObjectName(QStringLiteral("lstFoundDevices"));

    deviceLabel_ = new QLabel(this);
    device_ = new QLineEdit(this);
    device_->setObjectName(QStringLiteral("edtLinkDevice"));
    deviceLabel_->setBuddy(device_);

    linesLabel_ = new QLabel(QStringLiteral("Lines ('!' inverts):"), this);
    auto* lines = new QHBoxLayout;
    for (auto [field, name, caption] :
         {std::tuple{&strobe_, "edtLineStrobe", "s&trobe"}, std::tuple{&d0_, "edtLineD0", "d&0"},
          std::tuple{&d5_, "edtLineD5", "d&5"}}) {
        *field = new QLineEdit(this);
        (*field)->setObjectName(QString::fromLatin1(name));
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(*field);
        lines->addWidget(label);
        lines->addWidget(*field);
    }

    muxoutLabel_ = new QLabel(QStringLiteral("&MUXOUT input (empty: none):"), this);
    muxout_ = new QLineEdit(this);
    muxout_->setObjectName(QStringLiteral("edtLineMuxout"));
    muxoutLabel_->setBuddy(muxout_);

    linkText_ = new QLabel(this);
    linkText_->setObjectName(QStringLiteral("lblLinkText"));
    linkText_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("btnsBoardLink"));

    auto* form = new QFormLayout;
    auto* kindLabel = new QLabel(QStringLiteral("&Link:"), this);
    kindLabel->setBuddy(kinds_);
    form->addRow(kindLabel, kinds_);
    form->addRow(new QLabel(QStringLiteral("Found on this computer:"), this), foundList_);
    form->addRow(deviceLabel_, device_);
    form->addRow(linesLabel_, lines);
    form->addRow(muxoutLabel_, muxout_);
    form->addRow(new QLabel(QStringLiteral("Link text:"), this), linkText_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    const std::vector<const LinkKind*> rows = LinkTable::rows();
    int index = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->name == current_.kind)
            index = static_cast<int>(i);
    // The link in use is chosen before the list answers its changes.
    kinds_->setCurrentIndex(index);
    connect(kinds_, &QComboBox::currentIndexChanged, this,
            [this] { ErrorReport::guard(this, [this] { kindChosen(); }); });
    connect(foundList_, &QListWidget::currentRowChanged, this,
            [this] { ErrorReport::guard(this, [this] { deviceChosen(); }); });
    for (QLineEdit* field : {device_, strobe_, d0_, d5_, muxout_})
        connect(field, &QLineEdit::textChanged, this, [this] { showLinkText(); });
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this] { ErrorReport::guard(this, [this] { btnOkClick(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    kindChosen();
}

// The fields start from the link in use when it is of this kind, else from the row's example
// with the first device found.
void TfrmBoardLink::kindChosen()
{
    const LinkKind& row = rowAt(*kinds_);
    const bool isCurrent = row.name == current_.kind;
    const std::string start =
        isCurrent ? linkChoiceText(current_) : (row.example.empty() ? row.name : row.example);

    foundList_->clear();
    const DeviceSearch::Found found = DeviceSearch::search(devices_, row.name);
    // A search that failed says why; a kind this build has no link for has nothing to list.
    for (const DeviceSearch::NotSearched& kind : found.notSearched)
        if (kind.failed)
            foundList_->addItem(qText(kind.reason));
    found_ = DeviceSearch::offers(found, devices_.parports);
    for (const DeviceSearch::Offer& device : found_)
        foundList_->addItem(qText(device.description));
    if (found_.empty() && foundList_->count() == 0)
        foundList_->addItem(QStringLiteral("(nothing to list for this link)"));

    const std::string devicePart = devicePartOf(row, row.form);
    deviceLabel_->setText(QStringLiteral("&Device (") + qText(devicePart) + QStringLiteral("):"));
    deviceLabel_->setVisible(!devicePart.empty());
    device_->setVisible(!devicePart.empty());
    std::string device = devicePart.empty() ? std::string() : devicePartOf(row, start);
    if (!isCurrent && !devicePart.empty() && !found_.empty())
        device = found_.front().device;
    device_->setText(qText(device));

    const bool lines = takesLines(row);
    LineMapping mapping;
    if (lines) {
        try {
            mapping = parseLinkChoice(start).lines;
        } catch (const LinkChoiceError&) {
            // A row whose example names no lines starts from 0, 1 and 2.
            mapping = {{0, false}, {1, false}, {2, false}};
        }
    }
    for (auto [field, line] : {std::pair{strobe_, mapping.strobe}, std::pair{d0_, mapping.d0},
                               std::pair{d5_, mapping.d5}}) {
        field->setText(qText(lineText(line)));
        field->setEnabled(lines);
    }
    linesLabel_->setEnabled(lines);

    const bool muxout = LinkTable::takesMuxout(row);
    muxout_->setText(muxout ? qText(muxoutOf(start)) : QString());
    muxout_->setEnabled(muxout);
    muxoutLabel_->setEnabled(muxout);
    showLinkText();
}

void TfrmBoardLink::deviceChosen()
{
    const int row = foundList_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= found_.size())
        return;
    const std::string& device = found_[static_cast<std::size_t>(row)].device;
    if (!device.empty() && device_->isVisible())
        device_->setText(qText(device));
}

std::string TfrmBoardLink::linkText() const
{
    const LinkKind& row = rowAt(*kinds_);
    std::string text = row.name;
    const std::string device = device_->text().trimmed().toStdString();
    if (!devicePartOf(row, row.form).empty() && !device.empty())
        text += ":" + device;
    if (takesLines(row))
        text += std::string(linesPart) + strobe_->text().trimmed().toStdString() +
                ",d0=" + d0_->text().trimmed().toStdString() +
                ",d5=" + d5_->text().trimmed().toStdString();
    // After the lines, or after the name of a link that names no lines (parport:muxout=ack).
    if (const std::string muxout = muxout_->text().trimmed().toStdString();
        LinkTable::takesMuxout(row) && !muxout.empty())
        text += (takesLines(row) ? "," : ":") + std::string(muxoutPart) + muxout;
    return text;
}

void TfrmBoardLink::showLinkText()
{
    linkText_->setText(qText(linkText()));
}

void TfrmBoardLink::btnOkClick()
{
    choice_ = parseLinkChoice(linkText());
    accept();
}
