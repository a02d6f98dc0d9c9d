// The two-frequency toggle: the "Multi-Frequency" page and the hop timer.

#include "app/mainform.h"

#include "convert/PortIO.h"
#include "ui_mainform.h"

#include <QTimer>

#include <algorithm>

namespace {

void setTabShown(QTabWidget* pages, QWidget* page, bool shown)
{
    pages->setTabVisible(pages->indexOf(page), shown);
}

} // namespace

// Enters the mode, or leaves it. Entering needs a whole number of MHz in the output field:
// any other text raises the integer conversion error before anything changes. Leaving puts
// that number back and sends nothing; the chip keeps the last hop's frequency.
void TfrmMainForm::btnShowMultiFreqClick()
{
    QTabWidget* pages = ui->pclPageInterface;
    if (!multiFreqActive) {
        savedOutputFreq = PortIO::strToInt(ui->edtBasicOutputFreq->text().toStdString());
        ui->cboChipSelect->setEnabled(false);
        ui->btnMultiStart->setEnabled(true);
        ui->btnMultiEnd->setEnabled(false);
        multiFreqActive = true;
        setTabShown(pages, ui->tbsMultipleFreq, true);
        ui->btnSendLatches->setEnabled(false);
        ui->btnUpdateFrequency->setEnabled(false);
        pages->setCurrentWidget(ui->tbsMultipleFreq);
        setTabShown(pages, ui->tbsPageBasic, false);
        setTabShown(pages, ui->tbsPageAdvanced, false);
        processCalculationsFreq();
    } else {
        ui->edtBasicOutputFreq->setText(QString::number(savedOutputFreq));
        ui->cboChipSelect->setEnabled(true);
        multiFreqActive = false;
        ui->btnSendLatches->setEnabled(true);
        ui->btnUpdateFrequency->setEnabled(true);
        setTabShown(pages, ui->tbsMultipleFreq, false);
        btnMultiEndClick();
        setTabShown(pages, ui->tbsPageBasic, true);
        setTabShown(pages, ui->tbsPageAdvanced, true);
        pages->setCurrentWidget(ui->tbsPageBasic);
        processCalculationsFreq();
    }
}

// "Start": hops at the spacing of "Hop Space [msec]", the first at the first tick. A text that
// isn't a whole number, or a spacing of 0 or less, hops every millisecond: as fast as the
// sends allow, since each tick runs to its end before the next can come.
void TfrmMainForm::btnMultiStartClick()
{
    const int interval = std::max(1, PortIO::safeStrToInt(ui->edtMultiTimer->text().toStdString()));
    // The spacing is a lower bound that the hops should keep closely, not within the few
    // percent a coarse timer allows itself.
    tmrMultiFreq->setTimerType(Qt::PreciseTimer);
    tmrMultiFreq->start(interval);
    hopsMade_ = 0;
    ui->lblMultiHopState->setText(QStringLiteral("Hopping: no hop made yet."));
    // The focus goes to the button that can be used next, not on down the chain to "&Exit".
    ui->btnMultiEnd->setEnabled(true);
    ui->btnMultiEnd->setFocus(Qt::OtherFocusReason);
    ui->btnMultiStart->setEnabled(false);
}

// "End": no more hops; the output field and the chip keep the last hop's frequency.
void TfrmMainForm::btnMultiEndClick()
{
    tmrMultiFreq->stop();
    ui->lblMultiHopState->clear();
    ui->btnMultiStart->setEnabled(true);
    if (ui->btnMultiStart->isVisible())
        ui->btnMultiStart->setFocus(Qt::OtherFocusReason);
    ui->btnMultiEnd->setEnabled(false);
}

// One hop: the next of the two frequencies goes into the output field, the plan follows it and
// the N latch alone is sent. A frequency text that doesn't convert fails the recalculation
// before anything is sent; the hopping then stops, as "End" would, before the error is
// reported, so the report is shown once and no tick comes while it is open. The phase has
// moved on by then: the next Start takes the other frequency.
void TfrmMainForm::tmrMultiFreqTimer()
{
    try {
        const bool first = hopPhase == 0;
        hopPhase = first ? 1 : 0;
        const QString frequency = (first ? ui->edtMultiFreq1 : ui->edtMultiFreq2)->text();
        ui->edtBasicOutputFreq->setText(frequency);
        processCalculationsFreq();
        updateJustFrequency();
        keepHopModeButtons();
        ++hopsMade_;
        showHopState(first ? QStringLiteral("Frequency1") : QStringLiteral("Frequency2"),
                     frequency);
    } catch (...) {
        // The update unlocks the entries also when the port fails in the middle of the word.
        keepHopModeButtons();
        btnMultiEndClick();
        throw;
    }
}

// The update's unlocking enabled "&Send Lock Details", which this mode keeps disabled; the
// toggle button stays usable as the way out.
void TfrmMainForm::keepHopModeButtons()
{
    ui->btnSendLatches->setEnabled(false);
    ui->btnShowMultiFreq->setEnabled(true);
}

void TfrmMainForm::showHopState(const QString& frequencyName, const QString& frequency)
{
    ui->lblMultiHopState->setText(
        QStringLiteral("Hopping: %1 (%2 MHz) is on the chip; %3 %4 made.")
            .arg(frequencyName, frequency, QString::number(hopsMade_),
                 hopsMade_ == 1 ? QStringLiteral("hop") : QStringLiteral("hops")));
}
