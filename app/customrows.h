#pragma once

#include <QObject>

class QEvent;
class QLineEdit;
class QPushButton;
class QWidget;

// One row of the custom register editor: the binary entry (the word that is sent), its hex
// view, the register length used when hex is turned into binary, and the remove button "X".
// The four controls are children of the row area, at one top, and are owned by it. The record
// only knows its own controls, so a row's fields act on one another and on nothing else.
class CustomRow : public QObject {
    Q_OBJECT
public:
    // Where rows go: the first at firstTop, every further one rowPitch below the last row.
    static constexpr int firstTop = 8;
    static constexpr int rowHeight = 21;
    static constexpr int rowPitch = rowHeight + 4;
    // The right edge of the remove button, the widest point of a row.
    static constexpr int rowRight = 527 + 21;

    // Creates the four controls on `area` at `top`: binary (3, 337 wide), hex (341, 121 wide),
    // length (463, 60 wide, "24") and the bold "X" button (527, 21 wide).
    CustomRow(QWidget* area, int top);

    int top() const { return top_; }
    QLineEdit* binaryEdit() const { return binary_; }
    QLineEdit* hexEdit() const { return hex_; }
    QLineEdit* lengthEdit() const { return length_; }
    QPushButton* removeButton() const { return remove_; }

    // Takes the row off its area: the edits are destroyed at once; the button, which may be
    // running its own click right now, is hidden and released when control is back in the
    // event loop. The record goes with it.
    void discard();

signals:
    // The hex entry lost the input focus to another control of the program.
    void hexLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int top_;
    QLineEdit* binary_;
    QLineEdit* hex_;
    QLineEdit* length_;
    QPushButton* remove_;
};
