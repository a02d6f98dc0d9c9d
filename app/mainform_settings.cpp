// The main window started with settings from the command line: a settings file and the pause.

#include "app/mainform.h"

#include "ui_mainform.h"

#include <utility>

void TfrmMainForm::setClockPause(int milliseconds)
{
    pauseMs_ = milliseconds;
}

void TfrmMainForm::startWithSettings(const Settings::Resolved& settings)
{
    pendingSettings_ = settings;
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
    const Settings::Resolved settings = *std::exchange(pendingSettings_, std::nullopt);
    setPrinterPorts(settings.port);
    if (!settings.chip)
        return;

    // As a choice in the list: cboChipSelectChange runs, with the family's set-up.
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
