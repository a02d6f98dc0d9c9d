#include "dialogs/portselectform.h"

#include "convert/PortAddress.h"
#include "dialogs/errorreport.h"
#include "dialogs/formactivation.h"

#include "ui_portselectform.h"

namespace {
constexpr int cancelled = 2;
} // namespace

TfrmSelectPort::TfrmSelectPort(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TfrmSelectPort>())
{
    ui->setupUi(this);
    // A tool window with a title bar only: no system menu, no minimize, maximize or close
    // box. Being a dialog with an owner, it is centred over the owner when shown.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(236, 159);

    // Checking a choice that wasn't checked runs its handler, whether the user clicked it or
    // the activation checked it.
    auto onChecked = [this](QRadioButton* button, void (TfrmSelectPort::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                ErrorReport::guard(this, [this, handler] { (this->*handler)(); });
        });
    };
    onChecked(ui->rdoPort1, &TfrmSelectPort::rdoPort1Click);
    onChecked(ui->rdoPort2, &TfrmSelectPort::rdoPort2Click);
    onChecked(ui->rdoPortCustom, &TfrmSelectPort::rdoPortCustomClick);
    connect(ui->btnOk, &QPushButton::clicked, this,
            [this] { ErrorReport::guard(this, [this] { btnOkClick(); }); });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { done(cancelled); });

    new FormActivation(this, [this] { ErrorReport::guard(this, [this] { FormActivate(); }); });
}

TfrmSelectPort::~TfrmSelectPort() = default;

void TfrmSelectPort::FormActivate()
{
    if (currentPort == lpt1Address) {
        ui->rdoPort1->setChecked(true);
    } else if (currentPort == lpt2Address) {
        ui->rdoPort2->setChecked(true);
    } else {
        ui->rdoPortCustom->setChecked(true);
        ui->edtCustomPort->setText(QString::fromStdString(hexAddressText(currentPort)));
    }

    setWindowTitle(QStringLiteral("Select Port to use: "));
    ui->rdoPort1->setText(QStringLiteral("LPT1 [378]"));
    ui->rdoPort2->setText(QStringLiteral("LPT2 [278]"));
    ui->rdoPortCustom->setText(QStringLiteral("Other - Specify base hex address"));
    ui->grpBoxSelec->setTitle(QStringLiteral("Select Port"));
    ui->btnCancel->setText(QStringLiteral("&Cancel"));
    ui->btnOk->setText(QStringLiteral("&Ok"));
}

void TfrmSelectPort::rdoPort1Click()
{
    ui->edtCustomPort->setEnabled(false);
}

void TfrmSelectPort::rdoPort2Click()
{
    ui->edtCustomPort->setEnabled(false);
}

void TfrmSelectPort::rdoPortCustomClick()
{
    ui->edtCustomPort->setEnabled(true);
}

void TfrmSelectPort::btnOkClick()
{
    std::int32_t address;
    if (ui->rdoPort1->isChecked())
        address = lpt1Address;
    else if (ui->rdoPort2->isChecked())
        address = lpt2Address;
    else
        address = readHexAddress(ui->edtCustomPort->text().toStdString());
    done(address);
}

void TfrmSelectPort::done(int r)
{
    // The result is the address itself, and 0 is the one value that leaves the dialog
    // open. QDialog ends with 0 on Escape and on the window manager's close (reject()):
    // those do nothing here, as the window has neither a close box nor a cancel key.
    if (r == 0)
        return;
    QDialog::done(r);
}
