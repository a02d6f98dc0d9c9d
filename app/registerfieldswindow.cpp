/*
 * Shows the register fields of the chosen synthesizer, latch by latch, lets the user edit some of
 * them, and exports or imports the whole register set as a file. The main form holds the values:
 * refresh decodes the words the form would send and writes them into the rows. An edit goes to the
 * form first and comes back through another refresh, so the rows show what the form accepted. When
 * the chip changes, refresh has layOut build the rows anew, and addEditor gives each editable row
 * a list or a number box.
 */
#include "app/registerfieldswindow.h"

#include "app/mainform.h"
#include "dialogs/errorreport.h"
#include "settings/RegisterFile.h"
#include "sim/RegisterDecode.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// The numbers are the tree's column positions. Meaning has to stay last: refresh resizes the
// columns before it and leaves it to stretch.
enum Column { FieldColumn, BitsColumn, ValueColumn, MeaningColumn };

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

QString text(std::string_view s)
{
    // A string_view need not end in a null character, so its size is passed along.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A field whose values each have a meaning small enough to list.
bool listsMeanings(const RegisterMap::FieldLayout& field)
{
    // Four bits make at most 16 list entries. A wider field, or one without meanings, gets a
    // number box in addEditor.
    return field.meaning && field.width <= 4;
}

const QString hexFilter = QStringLiteral("Hex words (*.hex *.txt)");
// The file chooser compares the selected filter with this text to tell JSON from hex, so the
// dialog has to be given the same string.
const QString jsonFilter = QStringLiteral("JSON (*.json)");

// The drop-down lists take the wheel only with the focus: scrolling the tree changes no field
// on the way.
class WheelOnlyWithFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true keeps the event from the editor, and ignoring it lets Qt offer it to the
        // parent, so the tree scrolls. The cast needs watched to be a widget: install this filter
        // on widgets only.
        if (event->type() == QEvent::Wheel && !static_cast<QWidget*>(watched)->hasFocus()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// With the form as parent the window is deleted along with it; Qt::Window still makes it a window
// of its own instead of a part of the form.
RegisterFieldsWindow::RegisterFieldsWindow(TfrmMainForm& form)
    : QWidget(&form, Qt::Window), form_(form)
{
    // exportClick and importClick reach the dialog only through this function and see just its
    // answer: nothing when the user cancels, otherwise the path and whether JSON was picked.
    chooseFile_ = [this](bool save) -> std::optional<ChosenFile> {
        QFileDialog dialog(this, save ? QStringLiteral("Export Register Set")
                                      : QStringLiteral("Import Register Set"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setNameFilters({hexFilter, jsonFilter});
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setNameFilters({QStringLiteral("Register sets (*.hex *.json *.txt)"),
                                   QStringLiteral("All files (*)")});
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // The JSON flag matters for saving only. The filters offered for opening never equal
        // jsonFilter, and importClick passes just the path on.
        return ChosenFile{dialog.selectedFiles().constFirst(),
                          dialog.selectedNameFilter() == jsonFilter};
    };
    setObjectName(QStringLiteral("frmRegisterFields"));
    setWindowTitle(QStringLiteral("Register Fields"));

    lblChip_ = new QLabel(this);
    lblChip_->setObjectName(QStringLiteral("lblRegisterChip"));
    lblChip_->setWordWrap(true);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvwRegisterFields"));
    tree_->setColumnCount(4);
    tree_->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Bits"),
                            QStringLiteral("Value"), QStringLiteral("Meaning")});
    tree_->setRootIsDecorated(false);
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->header()->setStretchLastSection(true);

    btnExport_ = new QPushButton(QStringLiteral("&Export..."), this);
    btnExport_->setObjectName(QStringLiteral("btnRegisterExport"));
    btnImport_ = new QPushButton(QStringLiteral("&Import..."), this);
    btnImport_->setObjectName(QStringLiteral("btnRegisterImport"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("btnRegisterClose"));
    for (QPushButton* button : {btnExport_, btnImport_, close})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnExport_);
    buttons->addWidget(btnImport_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblChip_);
    layout->addWidget(tree_);
    layout->addLayout(buttons);

    connect(btnExport_, &QPushButton::clicked, this,
            [this] { ErrorReport::guard(this, [this] { exportClick(); }); });
    connect(btnImport_, &QPushButton::clicked, this,
            [this] { ErrorReport::guard(this, [this] { importClick(); }); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // A hidden window skips the decoding; showEvent refreshes before the window appears, so it
    // catches up then.
    connect(&form_, &TfrmMainForm::wordsChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    refresh();
}

// The latch is part of the name, so fields of the same name in two latches get different object
// names.
QString RegisterFieldsWindow::editorName(RegisterMap::Latch latch, std::string_view field)
{
    return text(RegisterMap::latchText(latch)) + QStringLiteral(": ") + text(field);
}

void RegisterFieldsWindow::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

void RegisterFieldsWindow::layOut(const Chips::ChipRow* chip)
{
    chip_ = chip;
    laidOut_ = true;
    // Makes the next refresh size the window for the new chip's rows.
    fitted_ = false;
    // The rows point to tree items that tree_->clear() deletes, so both have to be emptied
    // together.
    rows_.clear();
    tree_->clear();
    btnExport_->setEnabled(chip != nullptr);
    btnImport_->setEnabled(chip != nullptr);
    if (!chip) {
        lblChip_->setText(QStringLiteral(
            "No synthesizer is chosen: choose one in the main window's chip list to see "
            "its register fields."));
        return;
    }
    lblChip_->setText(QStringLiteral("The fields of the %1 (%2), as the next send sets them. "
                                     "The plan's fields are set on the main window's pages.")
                          .arg(text(chip->listText), text(chip->registerName)));
    for (const Chips::LatchRow& latch : chip->latches) {
        auto* heading = new QTreeWidgetItem(tree_);
        heading->setText(FieldColumn, text(RegisterDecode::latchName(latch.latch)));
        heading->setFirstColumnSpanned(true);
        QFont bold = heading->font(FieldColumn);
        bold.setBold(true);
        heading->setFont(FieldColumn, bold);
        // Fields take their places from the top bit down, without gaps, in the order the layout
        // lists them. In a 24-bit word whose first field is 3 wide, that field covers bits 23 to
        // 21 and the next starts at 20.
        int topBit = latch.layout->wordWidth - 1;
        for (const RegisterMap::FieldLayout& field : latch.layout->fields) {
            auto* item = new QTreeWidgetItem(heading);
            item->setText(FieldColumn, text(field.name));
            RegisterDecode::Field place;
            place.topBit = topBit;
            place.width = field.width;
            item->setText(BitsColumn, text(place.positions()));
            topBit -= field.width;
            FieldRow row{latch.layout, &field, item};
            // The editor has to be set before the row is copied into rows_; otherwise refresh
            // would find a row without one.
            addEditor(row);
            rows_.push_back(row);
        }
        heading->setExpanded(true);
    }
}

void RegisterFieldsWindow::addEditor(FieldRow& row)
{
    const RegisterMap::FieldLayout& field = *row.field;
    // Fixed fields can be edited here at all times, the others only where the form allows it. A
    // row that fails this gets a tip naming the place to change it, and no editor.
    const bool editable =
        field.role == RegisterMap::Role::Fixed || form_.settingFieldEditable(field);
    if (!editable) {
        const QString tip =
            field.role == RegisterMap::Role::Plan
                ? QStringLiteral("Set by the frequency plan and the latch: change it on the main "
                                 "window's pages.")
                : QStringLiteral("Set on the main window, from its setting '%1': change it "
                                 "there.")
                      .arg(text(field.setBy));
        for (int column = 0; column < tree_->columnCount(); ++column)
            row.item->setToolTip(column, tip);
        return;
    }
    const QString name = editorName(row.layout->latch, field.name);
    if (listsMeanings(field)) {
        row.list = new QComboBox;
        row.list->setObjectName(name);
        row.list->setFocusPolicy(Qt::StrongFocus);
        row.list->installEventFilter(new WheelOnlyWithFocus(row.list));
        // Entries are added in the order of the values, so the index of an entry is the field's
        // value: edited and refresh both rely on that. A field of 3 bits gets the entries 0 to 7.
        for (std::uint32_t value = 0; value < (1u << field.width); ++value)
            row.list->addItem(text(field.meaning(value)));
        tree_->setItemWidget(row.item, MeaningColumn, row.list);
        // row refers to a local variable of layOut that is gone by the time the signal comes, so
        // the handler keeps a copy.
        const FieldRow copy = row;
        // activated comes from the user's choice only, not from setCurrentIndex.
        connect(row.list, &QComboBox::activated, this, [this, copy](int index) {
            ErrorReport::guard(this, [&] { edited(copy, static_cast<std::uint32_t>(index)); });
        });
    } else {
        row.number = new QSpinBox;
        row.number->setObjectName(name);
        // A field of 12 bits takes 0 to 4095. The shift needs a width below 32; at 31 bits the
        // maximum still fits an int.
        row.number->setRange(0, static_cast<int>((1u << field.width) - 1));
        // Without this, typing 125 would report 1, 12 and 125 in turn, and each would be sent to
        // the form and written back while the user is still typing.
        row.number->setKeyboardTracking(false);
        row.number->setFocusPolicy(Qt::StrongFocus);
        row.number->installEventFilter(new WheelOnlyWithFocus(row.number));
        tree_->setItemWidget(row.item, ValueColumn, row.number);
        const FieldRow copy = row;
        connect(row.number, &QSpinBox::valueChanged, this, [this, copy](int value) {
            ErrorReport::guard(this, [&] { edited(copy, static_cast<std::uint32_t>(value)); });
        });
    }
}

void RegisterFieldsWindow::edited(const FieldRow& row, std::uint32_t value)
{
    // A fixed field is passed on as a choice by latch and name. Any other field with an editor
    // belongs to a setting, so the form changes that setting.
    if (row.field->role == RegisterMap::Role::Fixed)
        form_.chooseRegisterField(
            FieldChoice{row.layout->latch, std::string(row.field->name), value});
    else
        form_.setSettingField(*row.field, value);
    // A choice the main window didn't take shows as it stands.
    refresh();
}

// Brings the rows into step with the words the form would send now. Each word fills the rows of
// its own latch; rows of a latch with no word among them keep what they show.
void RegisterFieldsWindow::refresh()
{
    const Chips::ChipRow* chip = form_.synthesizerChip();
    // laidOut_ tells a window that was never laid out from one laid out for no chip: chip_ alone
    // is null in both cases, and the notice to choose a synthesizer would be left out.
    if (!laidOut_ || chip != chip_)
        layOut(chip);
    if (!chip)
        return;
    for (const std::string& word : form_.wordsToSend()) {
        const RegisterDecode::Register reg = RegisterDecode::decodeRegister(*chip, word);
        const RegisterMap::LatchLayout* layout = chip->layoutOf(reg.latch);
        for (FieldRow& row : rows_) {
            // Layouts are compared by address, so layoutOf has to return the same object that the
            // chip's latch row points to.
            if (row.layout != layout)
                continue;
            const RegisterDecode::Field* field = reg.field(row.field->name);
            if (!field)
                continue;
            // The column that holds an editor gets no text. A list row shows its number as text
            // beside the list, and a number row shows its meaning as text beside the box.
            if (!row.number)
                row.item->setText(ValueColumn, QString::number(field->value));
            if (!row.list)
                row.item->setText(MeaningColumn, text(field->meaning));
            if (row.list) {
                const QSignalBlocker quiet(row.list);
                row.list->setCurrentIndex(static_cast<int>(field->value));
            }
            if (row.number) {
                // setValue emits valueChanged, which would treat the shown value as an edit and
                // call refresh again from inside this one.
                const QSignalBlocker quiet(row.number);
                row.number->setValue(static_cast<int>(field->value));
            }
            row.item->setForeground(FieldColumn, field->warning.empty() ? palette().text()
                                                                        : QBrush(Qt::darkRed));
            // The tip in the Bits column is set only in addEditor, so it still holds the row's own
            // tip once a warning has gone; for an editable row that is an empty one.
            row.item->setToolTip(FieldColumn, field->warning.empty() ? row.item->toolTip(BitsColumn)
                                                                     : text(field->warning));
        }
    }
    for (int column = FieldColumn; column < MeaningColumn; ++column)
        tree_->resizeColumnToContents(column);
    // Done once for each layout, so a size the user gives the window lasts until the chip changes.
    if (!fitted_)
        fitToFields();
}

void RegisterFieldsWindow::fitToFields()
{
    fitted_ = true;
    // Room for the scroll bar is counted even when none shows, so that the columns still fit once
    // it appears.
    int width = 2 * tree_->frameWidth() + tree_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < tree_->columnCount(); ++column) {
        tree_->resizeColumnToContents(column);
        width += tree_->columnWidth(column);
    }
    tree_->setMinimumWidth(width);
    // Every row shown where the screen has the room; the tree scrolls otherwise.
    int rowHeight = QSpinBox().sizeHint().height();
    // The taller of the two editors sets the height reckoned for each row, headings and plain rows
    // included.
    rowHeight = std::max(rowHeight, QComboBox().sizeHint().height());
    int rows = tree_->topLevelItemCount();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        rows += tree_->topLevelItem(i)->childCount();
    const int treeHeight =
        2 * tree_->frameWidth() + tree_->header()->sizeHint().height() + rows * rowHeight;
    // Swaps the tree's default height in the layout for the wanted one: with a layout of 300, a
    // tree hint of 192 and a wanted 800, the height is 908. On a screen with 1000 available, the
    // limit below makes that 900.
    int height = layout()->sizeHint().height() - tree_->sizeHint().height() + treeHeight;
    if (const QScreen* shown = screen())
        height = std::min(height, shown->availableGeometry().height() * 9 / 10);
    resize(std::max(layout()->sizeHint().width(), width), height);
}

void RegisterFieldsWindow::exportClick()
{
    const Chips::ChipRow* chip = form_.synthesizerChip();
    if (!chip)
        return;
    const std::optional<ChosenFile> chosen = chooseFile_(true);
    if (!chosen)
        return;
    const QString path = chosen->path;
    const RegisterFile::Format format =
        chosen->json ? RegisterFile::Format::Json : RegisterFile::Format::Hex;
    const std::string content = RegisterFile::write(form_.wordsToSend(), chip, format);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    // The steps run in this order and stop at the first that fails; a short write counts as a
    // failure, so commit is reached only with the whole content written.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(content.data(), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size()) ||
        !file.commit())
        throw RegisterFile::RegisterFileError("Can't write the file '" + path.toStdString() +
                                              "': " + file.errorString().toStdString());
}

void RegisterFieldsWindow::importClick()
{
    const Chips::ChipRow* chip = form_.synthesizerChip();
    if (!chip)
        return;
    const std::optional<ChosenFile> chosen = chooseFile_(false);
    if (!chosen)
        return;
    const QString path = chosen->path;
    // Read whole before anything changes: a file that can't be read changes nothing.
    const std::vector<std::string> words = RegisterFile::readFile(path.toStdString(), chip);
    // Fields the form doesn't take don't stop the import: the others are applied, and these come
    // back by name for the message below.
    const std::vector<std::string> notTaken = form_.applyRegisterSet(words);
    // The rows show the outcome before the message box opens over them.
    refresh();
    if (notTaken.empty())
        return;
    QString list;
    for (const std::string& field : notTaken)
        list += QStringLiteral("\n") + text(field);
    QMessageBox::information(
        this, ErrorReport::applicationTitle(),
        QStringLiteral("These fields of '%1' can't be set from the window as they are, and "
                       "keep the window's values:")
                .arg(path) +
            list);
}
