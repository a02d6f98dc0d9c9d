#pragma once

#include "chips/ChipTable.h"
#include "chips/RegisterMap.h"

#include <QWidget>

#include <functional>
#include <optional>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmMainForm;

// Settings ▸ Register Fields...: every latch of the main window's chip with its fields (name,
// bits, value, meaning), read from the words the main window would send now, so the two never
// disagree. The fixed fields are edited here (a list of the meanings where the field has them,
// a number otherwise) and the main window keeps them for its sends; the fields of the settings
// that are one of the main window's controls one to one are edited here too, through those
// controls; the plan's fields are shown only. Export... writes the words as hex or JSON,
// Import... takes a register set's words into the main window.
//
// Object names: the window "frmRegisterFields", the tree "tvwRegisterFields", the buttons
// "btnRegisterExport", "btnRegisterImport" and "btnRegisterClose", and each field's editor the
// field's latch and name ("initialization latch: Muxout control").
class RegisterFieldsWindow : public QWidget {
    Q_OBJECT
public:
    explicit RegisterFieldsWindow(TfrmMainForm& form);

    // The editor's object name of a field of a latch.
    static QString editorName(RegisterMap::Latch latch, std::string_view field);

    // A file chosen for Export... (save) or Import...: its path, and whether the JSON format
    // was chosen for an export; nothing when the user cancelled. By default a file dialog;
    // tests answer in its place.
    struct ChosenFile {
        QString path;
        bool json = false;
    };
    using FileChooser = std::function<std::optional<ChosenFile>(bool save)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct FieldRow {
        const RegisterMap::LatchLayout* layout;
        const RegisterMap::FieldLayout* field;
        QTreeWidgetItem* item;
        QComboBox* list = nullptr;  // the meanings
        QSpinBox* number = nullptr; // the value, for a field without meanings
    };

    // Shows the main window's words; lays the tree out anew when the chip changed.
    void refresh();
    void layOut(const Chips::ChipRow* chip);
    void addEditor(FieldRow& row);
    // Widens the columns to their texts and editors, and the window to show them all.
    void fitToFields();
    void edited(const FieldRow& row, std::uint32_t value);
    void exportClick();
    void importClick();

    TfrmMainForm& form_;
    const Chips::ChipRow* chip_ = nullptr;
    bool laidOut_ = false;
    bool fitted_ = false;
    QLabel* lblChip_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* btnExport_ = nullptr;
    QPushButton* btnImport_ = nullptr;
    std::vector<FieldRow> rows_;
    FileChooser chooseFile_;
};
