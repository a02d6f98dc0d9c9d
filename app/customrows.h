#pragma once

#include <QWidget>

class QEvent;
class QLineEdit;
class QPushButton;

// A run of consecutive rows on the row area: a strip of the area from the top of its first row
// to the bottom of its last, the rows its children. Drawing a widget walks its siblings, so
// rows as direct children of the area would make showing the page again cost the square of
// the rows; in blocks of at most rowsPerBlock it grows with the rows alone.
class CustomRowBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowsPerBlock = 32;

    // A block on `area` whose first row goes at `top`.
    CustomRowBlock(QWidget* area, int top);

    // Whether a new row can go into this block: it has room, and still holds a row (a block
    // whose rows have all gone is released).
    bool takesARow() const { return created_ < rowsPerBlock && (created_ == 0 || held_ > 0); }

private:
    friend class CustomRow;
    int created_ = 0;
    int held_ = 0;
};

// One row of the custom register editor: the binary entry (the word that is sent), its hex
// view, the register length used when hex is turned into binary, and the remove button "X".
// The row is a strip of its block at the row's top, as wide as a row, and the four controls
// are its children at their columns. The record only knows its own controls, so a row's
// fields act on one another and on nothing else.
class CustomRow : public QWidget {
    Q_OBJECT
public:
    // Where rows go: the first at firstTop, every further one rowPitch below the last row.
    static constexpr int firstTop = 8;
    static constexpr int rowHeight = 21;
    static constexpr int rowPitch = rowHeight + 4;
    // The right edge of the remove button, the widest point of a row.
    static constexpr int rowRight = 527 + 21;

    // Creates the row in `block` at `top` of the row area (below the block's rows) with its
    // four controls, at these lefts in the area: binary (3, 337 wide), hex (341, 121 wide),
    // length (463, 60 wide, "24") and the bold "X" button (527, 21 wide).
    CustomRow(CustomRowBlock* block, int top);

    int top() const { return top_; }
    QLineEdit* binaryEdit() const { return binary_; }
    QLineEdit* hexEdit() const { return hex_; }
    QLineEdit* lengthEdit() const { return length_; }
    QPushButton* removeButton() const { return remove_; }

    // Takes the row off its area: the edits are destroyed at once; the row with its button,
    // which may be running its own click right now, is hidden and released when control is
    // back in the event loop, and so is its block once it holds no row.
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
