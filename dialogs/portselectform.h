#pragma once

#include <QDialog>

#include <cstdint>

// "Select Port to use: ": LPT1, LPT2 or any hexadecimal base address. Its modal result is
// the chosen address itself, or 2 when cancelled. Created anew for each use.
class TfrmSelectPort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectPort(QWidget* owner);
    ~TfrmSelectPort() override;

    // The base address in use when the dialog opens; set by the caller before exec().
    std::int32_t currentPort = 0x378;
};
