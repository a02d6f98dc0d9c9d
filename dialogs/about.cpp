#include "dialogs/about.h"

#include "dialogs/errorreport.h"
#include "dialogs/formactivation.h"
#include "dialogs/versioninfo.h"

#include "ui_about.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QScreen>

#include <algorithm>

namespace {

const char* const notice =
    "Programs the PLL frequency synthesizer of a demo board attached to the PC's parallel "
    "printer port.\n\n"
    "This program is provided as is, without warranty of any kind. Use it at your own risk.";

} // namespace

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner),
      programFile(QCoreApplication::applicationFilePath()),
      ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    // A dialog frame: title bar and close box, no minimize or maximize box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(298, 218);
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Text, Qt::black);
    setPalette(black);

    // Centred over the owner's window, within the owner's screen.
    if (owner) {
        const QWidget* window = owner->window();
        QRect placed = rect();
        placed.moveCenter(window->frameGeometry().center());
        if (const QScreen* screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            placed.moveLeft(std::clamp(placed.left(), area.left(),
                                       std::max(area.left(), area.right() + 1 - width())));
            placed.moveTop(std::clamp(placed.top(), area.top(),
                                      std::max(area.top(), area.bottom() + 1 - height())));
        }
        move(placed.topLeft());
    }

    connect(ui->OKButton, &QPushButton::clicked, this, [this] { done(1); });
    ui->OKButton->setFocus();

    new FormActivation(this, [this] { ErrorReport::guard(this, [this] { FormActivate(); }); });
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormActivate()
{
    setWindowTitle(QStringLiteral("About"));
    ui->lblProductName->setText(ErrorReport::applicationTitle());
    ui->icnProgramIcon->setPixmap(QApplication::windowIcon().pixmap(QSize(32, 32)));
    // The notice doesn't depend on the version: it stands even when the version can't be
    // read, and so does the box, which closes with OK as usual.
    ui->lblCopyright->setText(QString::fromUtf8(notice));
    // Unknown until it has been read: an error reading it ends the activation here, is
    // reported, and leaves the label saying so.
    ui->lblVersion->setText(QStringLiteral("Version unknown"));
    ui->lblVersion->setText(getVersionDetails());
}

QString TAboutBox::getVersionDetails() const
{
    const std::string fileName = QFile::encodeName(programFile).toStdString();
    return QString::fromStdString(versioninfo::fileVersionText(fileName));
}
