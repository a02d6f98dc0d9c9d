// The "Custom" page: rows of register words typed in binary or hexadecimal.

#include "app/mainform.h"

#include "app/customrows.h"
#include "chips/CustomSynth.h"
#include "dialogs/errorreport.h"
#include "ui_mainform.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

// "+": a new row below the last one, wired to its own handlers.
void TfrmMainForm::SpeedButton2Click()
{
    const int top = getLastObjectTop();
    if (!rowBlock_ || !rowBlock_->takesARow())
        rowBlock_ = new CustomRowBlock(ui->sbxCustomRegistersContents, top);
    auto* row = new CustomRow(rowBlock_, top);
    customRows_.push_back(row);

    connect(row->binaryEdit(), &QLineEdit::textChanged, this,
            [this, row] { ErrorReport::guard(this, [this, row] { cusChangeBin(*row); }); });
    // A focus move that locking the entries makes is not the user leaving the entry.
    connect(row, &CustomRow::hexLeft, this, [this, row] {
        if (!lockingEntries_)
            ErrorReport::guard(this, [this, row] { cusChangeHex(*row); });
    });
    connect(row->removeButton(), &QPushButton::clicked, this, [this, row] {
        ErrorReport::guard(this, [this, row] { buttonRemoveCustomLine(*row); });
    });

    fitCustomRowArea();
    ui->sbxCustomRegisters->ensureWidgetVisible(row->removeButton(), 0, CustomRow::rowPitch);
}

// The top for the next row: below the last row that is still there, in creation order.
int TfrmMainForm::getLastObjectTop() const
{
    return customRows_.empty() ? CustomRow::firstTop
                               : customRows_.back()->top() + CustomRow::rowPitch;
}

// The row area is as tall as its rows, so the scroll area can reach the last of them.
void TfrmMainForm::fitCustomRowArea()
{
    QWidget* area = ui->sbxCustomRegistersContents;
    const int height = customRows_.empty() ? 0 : getLastObjectTop();
    area->setMinimumSize(CustomRow::rowRight, height);
    area->resize(std::max(area->width(), CustomRow::rowRight), height);
}

// Every change of a binary entry, typed or set by the program, rewrites its hex view.
void TfrmMainForm::cusChangeBin(CustomRow& row)
{
    const std::string binary = row.binaryEdit()->text().toStdString();
    row.hexEdit()->setText(QString::fromStdString(CustomSynth::cusUpdateHex(binary)));
}

// Leaving a hex entry turns it into the row's binary entry at the row's length. A changed
// binary entry then rewrites the hex view in its canonical form. A text that isn't hex raises
// the conversion error and leaves both entries as they were.
void TfrmMainForm::cusChangeHex(CustomRow& row)
{
    const auto binary = CustomSynth::cusUpdateBinary(row.hexEdit()->text().toStdString(),
                                                     row.lengthEdit()->text().toStdString());
    if (binary)
        row.binaryEdit()->setText(QString::fromStdString(*binary));
}

// "X": the row goes; every other row stays where it is, leaving a gap.
void TfrmMainForm::buttonRemoveCustomLine(CustomRow& row)
{
    std::erase(customRows_, &row);
    row.discard();
    fitCustomRowArea();
}

std::vector<std::string> TfrmMainForm::customRegisterWords() const
{
    std::vector<std::string> words;
    for (const CustomRow* row : customRows_) {
        std::string binary = row->binaryEdit()->text().toStdString();
        if (!binary.empty())
            words.push_back(std::move(binary));
    }
    return words;
}
