// The main window's settings: those of the command line (a settings file and the pause), and
// the settings files of the Settings menu.

#include "app/mainform.h"

#include "ui_mainform.h"

#include "chips/ChipTable.h"
#include "convert/PortIO.h"
#include "dialogs/errorreport.h"
#include "links/LinkChoice.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <stdexcept>
#include <utility>

void TfrmMainForm::setClockPause(int milliseconds)
{
    pauseMs_ = milliseconds;
}

void TfrmMainForm::startWithSettings(const Settings::Resolved& settings, const std::string& file)
{
    pendingSettings_ = std::make_unique<Settings::Resolved>(settings);
    pendingSettingsFile_ = file;
    if (activated_)
        applyPendingSettings();
}

// The settings were resolved by the window's own plan, so their fields are the texts the
// window holds once the user has typed the settings and left each field: they are written as
// they are, and no plan runs again.
void TfrmMainForm::applyPendingSettings()
{
    if (!pendingSettings_)
        return;
    const Settings::Resolved settings = *std::exchange(pendingSettings_, nullptr);
    const std::string file = std::exchange(pendingSettingsFile_, {});
    applySettings(settings);
    // The title names the file once the window holds its values.
    if (!file.empty()) {
        settingsFile_ = file;
        *settingsFileValues_ = Settings::settingsOf(currentSettings());
        showSettingsFileInTitle();
    }
}

void TfrmMainForm::applySettings(const Settings::Resolved& settings)
{
    setPrinterPorts(settings.port);
    if (!settings.chip)
        return;

    // As a choice in the list: cboChipSelectChange runs, with the family's set-up, and takes
    // the member of the family the settings name. The entry chosen already takes it here.
    namedChip_ = settings.row;
    if (selectedChip_ == settings.row->listIndex &&
        ui->cboChipSelect->currentIndex() == selectedChip_)
        takeChipRow(std::exchange(namedChip_, nullptr));
    else
        ui->cboChipSelect->setCurrentIndex(settings.row->listIndex);
    const SynthFields& fields = settings.fields;
    ui->cboBasicAntiBackSlash->setCurrentIndex(fields.antiBacklash);
    ui->cboBasicCPCurrent1->setCurrentText(QString::fromStdString(fields.currentSetting1));
    ui->cboBasicCPCurrent2->setCurrentText(QString::fromStdString(fields.currentSetting2));
    ui->cboFastlockMode->setCurrentText(QString::fromStdString(fields.fastlockMode));
    ui->cboAdvPresRatio->setCurrentText(QString::fromStdString(fields.prescaler));
    ui->chkBasicFastlock->setChecked(fields.fastlock);
    applyFastlockState();
    writeFields(fields);
    registerFields_ = fields.registerFields;
    emit wordsChanged();
    // Leaving the output field copies it into both frequencies of the two-frequency toggle.
    if (settings.outputGiven) {
        ui->edtMultiFreq1->setText(QString::fromStdString(fields.output));
        ui->edtMultiFreq2->setText(QString::fromStdString(fields.output));
    }
}

namespace {

// Two set-ups hold the same settings: the same keys with the same texts, wherever they came
// from.
bool sameSettings(const Settings::Setup& one, const Settings::Setup& other)
{
    return std::ranges::equal(one.values, other.values, [](const auto& a, const auto& b) {
        return a.first == b.first && a.second.text == b.second.text;
    });
}

} // namespace

void TfrmMainForm::addSettingsEntries()
{
    ui->mnuSettings->addSeparator();
    mnuBoardLink_ = ui->mnuSettings->addAction(QStringLiteral("Board &Link..."));
    mnuBoardLink_->setObjectName(QStringLiteral("mnuBoardLink"));
    mnuBoardLink_->setEnabled(false);
    bind(mnuBoardLink_, &QAction::triggered, &TfrmMainForm::mnuBoardLinkClick);
    QAction* open = ui->mnuSettings->addAction(QStringLiteral("&Open Settings..."));
    open->setObjectName(QStringLiteral("mnuOpenSettings"));
    bind(open, &QAction::triggered, &TfrmMainForm::mnuOpenSettingsClick);
    QAction* save = ui->mnuSettings->addAction(QStringLiteral("Save Se&ttings As..."));
    save->setObjectName(QStringLiteral("mnuSaveSettings"));
    bind(save, &QAction::triggered, &TfrmMainForm::mnuSaveSettingsClick);

    // The mark follows every change of a field, a list or a check box.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        connect(field, &QLineEdit::textChanged, this, &TfrmMainForm::showSettingsFileInTitle);
    for (QComboBox* list : findChildren<QComboBox*>())
        connect(list, &QComboBox::currentIndexChanged, this,
                &TfrmMainForm::showSettingsFileInTitle);
    connect(ui->chkBasicFastlock, &QCheckBox::toggled, this,
            &TfrmMainForm::showSettingsFileInTitle);
    // ... and every change of the words, the fields chosen by name in Register Fields...
    // (the file's [fields]) among them.
    connect(this, &TfrmMainForm::wordsChanged, this, &TfrmMainForm::showSettingsFileInTitle);
}

namespace {

// The words come from R, B and A. The frequencies give the same counters again in most
// set-ups, and keep the texts of the "Program Chip" page; not where the dividers were typed on
// the division page (an A at or above P, which the plan never makes) or the output has more
// decimals than its field shows. Then only the dividers give the words the window sends.
bool frequenciesGiveTheCounters(const Chips::ChipRow& chip, const SynthFields& fields)
{
    SynthFields planned = fields;
    try {
        chip.fromFrequency(planned);
    } catch (const PortIO::ConversionError&) {
        return false;
    }
    const auto same = [](const std::string& one, const std::string& other) {
        return PortIO::safeStrToInt(one) == PortIO::safeStrToInt(other);
    };
    return same(planned.rCounter, fields.rCounter) && same(planned.bCounter, fields.bCounter) &&
           same(planned.aCounter, fields.aCounter);
}

} // namespace

Settings::Resolved TfrmMainForm::currentSettings() const
{
    Settings::Resolved settings;
    const Chips::ChipRow* row = synthesizerChip();
    if (row) {
        settings.chip = std::string(row->name);
        settings.row = row;
        settings.fields = readFields();
        settings.fromDividers = !frequenciesGiveTheCounters(*row, settings.fields);
    }
    settings.link = *linkChoice_;
    settings.port = portAddress_;
    settings.pauseMs = pauseMs_;
    return settings;
}

// What the file doesn't give keeps the window's value, as a file under the command line's
// options does: the link, the port and the pause stay as they are, and so do the chip and its
// fields when the file names no chip (a file that names one sets the fields it doesn't give to
// the chip's start values, as choosing the chip does).
void TfrmMainForm::openSettingsFile(const std::string& path)
{
    const Settings::Setup setup = Settings::readSettingsFile(path);
    Settings::Resolved settings = Settings::resolve(setup);
    // The toggle hops on the chip and the fields it was started with, and keeps the chip list
    // locked while it is on.
    if (multiFreqActive && settings.chip)
        throw Settings::SettingError(
            Settings::SettingError::Kind::Usage,
            "The two-frequency toggle is on: leave it with \"Toggle Two Freq\" before opening a "
            "settings file that names a chip, which would change the chip it hops on");
    if (!setup.find(Settings::Key::link))
        settings.link = *linkChoice_;
    if (!setup.find(Settings::Key::port))
        settings.port = portAddress_;
    if (!setup.find(Settings::Key::pauseMs))
        settings.pauseMs = pauseMs_;
    if (settings.link != *linkChoice_ && linkChooser_)
        linkChooser_(settings.link);
    setClockPause(settings.pauseMs);
    startWithSettings(settings, path);
}

void TfrmMainForm::saveSettingsFile(const std::string& path)
{
    const Settings::Resolved settings = currentSettings();
    // The file must read back: a value the window holds but a file can't (a text that isn't a
    // number, a counter wider than its field, which the window cuts) is refused now, before
    // anything is written, by the check that would refuse the file when it is opened.
    Settings::Setup written = Settings::settingsOf(settings);
    for (auto& [key, value] : written.values)
        value.origin = "key '" + key + "'";
    try {
        Settings::resolve(written);
    } catch (const Settings::SettingError& error) {
        throw Settings::SettingError(error.kind,
                                     "Can't save the settings: " + std::string(error.what()));
    }
    Settings::writeSettingsFile(path, settings);
    settingsFile_ = path;
    *settingsFileValues_ = Settings::settingsOf(settings);
    showSettingsFileInTitle();
}

void TfrmMainForm::showSettingsFileInTitle()
{
    if (settingsFile_.empty() || !activated_)
        return;
    const bool changed =
        !sameSettings(Settings::settingsOf(currentSettings()), *settingsFileValues_);
    setWindowTitle(windowTitleCaption() + QStringLiteral(" - ") +
                   QFileInfo(QString::fromStdString(settingsFile_)).fileName() +
                   (changed ? QStringLiteral(" *") : QString()));
}

void TfrmMainForm::mnuOpenSettingsClick()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open Settings"), QString(),
                                     QStringLiteral("Settings files (*.toml);;All files (*)"));
    if (!path.isEmpty())
        openSettingsFile(path.toStdString());
}

void TfrmMainForm::mnuSaveSettingsClick()
{
    // What is being typed is saved as the plan takes it, as a board command would send it.
    leaveFocusedField();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Settings As"), QString::fromStdString(settingsFile_),
        QStringLiteral("Settings files (*.toml);;All files (*)"));
    if (path.isEmpty())
        return;
    saveSettingsFile(path.toStdString());
    // A settings file holds a synthesizer's set-up: the Custom page's words are no part of it.
    // Said at once, so that nobody counts on the file to bring them back.
    if (chipRow_ && !chipRow_->synthesizer() && !customRegisterWords().empty())
        QMessageBox::information(
            this, ErrorReport::applicationTitle(),
            QStringLiteral("'%1' keeps the link, the port and the pause. The Custom page's "
                           "register words are not kept in a settings file: opening it leaves "
                           "the Custom page as it is.")
                .arg(path));
}
