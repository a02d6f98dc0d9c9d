#pragma once

#include "chips/SynthFields.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CustomRow;
class PortLink;
class QLineEdit;
class QPushButton;
class QTimer;

namespace Ui {
class TfrmMainForm;
}

// The program's one window: the chip list, the "Program Chip", "Program Chip - Division",
// "Custom" and "Multi-Frequency" pages, the status-bar buttons and the menus. Every event
// handler runs through ErrorReport::guard. The port link is passed in: the program gives the
// real port, the tests a recording one.
class TfrmMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMainForm(PortLink& link, QWidget* parent = nullptr);
    ~TfrmMainForm() override;

    std::int32_t portAddress() const { return portAddress_; }
    int selectedChip() const { return selectedChip_; }

    // Start state and chip families
    void FormActivate();
    void lockEntries(bool lock);
    void chipSelected();
    void cboChipSelectChange();
    void chkBasicFastlockClick();
    void setupADF4110();
    void setupLMX2326();
    void setupCustom();

    // Board commands
    void btnSendLatchesClick();
    void updateJustFrequency();
    void btnUpdateFrequencyClick();
    void setPrinterPorts(std::int32_t address);

    // Menus and exit
    void mnuPortToUseClick();
    void mnuAboutClick();
    void mnuExitClick();
    void btnExitClick();

    // The frequency plan on the window
    void processCalculationsFreq();
    void processCalculationsDiv();
    void edtBasicOutputFreqExit();
    void increaseFreqBySpacing(bool up);
    void jsbBasicFreqUpDownTopClick();
    void jsbBasicFreqUpDownBottomClick();

    // Custom register rows: children of the scroll area's contents widget
    // "sbxCustomRegistersContents", placed at absolute positions.
    void SpeedButton2Click();
    // The non-empty binary entries, in the order their rows were created.
    std::vector<std::string> customRegisterWords() const;

    // Two-frequency toggle
    void btnShowMultiFreqClick();
    void btnMultiStartClick();
    void btnMultiEndClick();
    void tmrMultiFreqTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SynthFields readFields() const;
    void writeFields(const SynthFields& fields);

    void sendADF4110Latches();
    void sendLMX2326Latches();
    void sendCustomLatches();
    void sendADF4110Frequency();
    void sendLMX2326Frequency();

    std::unique_ptr<Ui::TfrmMainForm> ui;
    PortLink& link_;
    std::int32_t portAddress_ = 888;
    int selectedChip_ = 0;
    bool activated_ = false;

    // The hop timer (object name "tmrMultiFreq"): disabled, 1000 ms until "Start" sets it.
    QTimer* tmrMultiFreq = nullptr;

    // Two-frequency toggle state
    bool multiFreqActive = false;
    std::int32_t savedOutputFreq = 0;
    int hopPhase = 0;

    // ---- Custom register rows (mainform_custom.cpp) ----
    // Handlers of one row's controls: each acts on that row alone.
    void cusChangeBin(CustomRow& row);
    void cusChangeHex(CustomRow& row);
    void buttonRemoveCustomLine(CustomRow& row);
    int getLastObjectTop() const;
    void fitCustomRowArea();
    // The rows that are there, in creation order: top to bottom, and the order of sending.
    std::vector<CustomRow*> customRows_;
};
