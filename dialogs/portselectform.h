#pragma once

#include "convert/LptAddresses.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class TfrmSelectPort;
}

// "Select Port to use: ": LPT1, LPT2 or any hexadecimal base address. Its modal result is
// the chosen address itself, or 2 when cancelled. Created anew for each use.
//
// A result of 0 doesn't end the dialog, so neither Escape, nor the window manager's close,
// nor anything else that would end a QDialog with 0 closes it; neither button answers Enter.
// Only OK (with an address other than 0) and Cancel (2) end it.
class TfrmSelectPort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectPort(QWidget* owner);
    ~TfrmSelectPort() override;

    // The base address in use when the dialog opens; set by the caller before exec().
    std::int32_t currentPort = lpt1Address;

    // Runs each time the dialog becomes active: checks the choice for currentPort and sets
    // every text.
    void FormActivate();
    void rdoPort1Click();
    void rdoPort2Click();
    void rdoPortCustomClick();
    // Ends the dialog with the chosen address; a custom text is read as hexadecimal.
    void btnOkClick();

    // Ends the dialog with result r, except for 0, which keeps it open.
    void done(int r) override;

private:
    std::unique_ptr<Ui::TfrmSelectPort> ui;
};
