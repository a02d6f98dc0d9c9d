#pragma once

#include "links/DeviceSearch.h"
#include "links/LinkChoice.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// "Board Link": the link to the board, one choice per row of the link table, with what this
// computer has for the chosen kind (its parallel ports, gpiochips, FTDI adapters), the
// device part of the link's text, the lines of the three wires ('!' inverts one) and the input
// that reads the chip's MUXOUT pin back, where the link takes one. The
// text those make shows below them; OK accepts it only when it reads as a link (the link
// table's own message otherwise, and the dialog stays open).
class TfrmBoardLink : public QDialog {
    Q_OBJECT
public:
    TfrmBoardLink(QWidget* owner, const LinkChoice& current, DeviceSystems devices);

    // The link chosen, once the dialog was accepted.
    const std::optional<LinkChoice>& choice() const { return choice_; }
    // The link's text the fields make now.
    std::string linkText() const;

private:
    void kindChosen();
    void deviceChosen();
    void showLinkText();
    void btnOkClick();

    LinkChoice current_;
    DeviceSystems devices_;
    std::vector<DeviceSearch::Offer> found_;
    std::optional<LinkChoice> choice_;

    QComboBox* kinds_ = nullptr;
    QListWidget* foundList_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
    QLineEdit* device_ = nullptr;
    QLabel* linesLabel_ = nullptr;
    QLineEdit* strobe_ = nullptr;
    QLineEdit* d0_ = nullptr;
    QLineEdit* d5_ = nullptr;
    QLabel* muxoutLabel_ = nullptr;
    QLineEdit* muxout_ = nullptr; // the input wired to the chip's MUXOUT pin; empty: none
    QLabel* linkText_ = nullptr;
};
