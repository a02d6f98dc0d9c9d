// The main window's register fields by name: the fixed fields set over the chip's values, the
// settings' fields through their controls, and register sets taken from a file as if typed.

#include "app/mainform.h"
#include "chips/Latches.h"

#include "ui_mainform.h"

#include "app/registerfieldswindow.h"
#include "chips/FieldChoices.h"
#include "settings/Settings.h"
#include "sim/RegisterDecode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <optional>
#include <set>

void TfrmMainForm::notifyWordChanges()
{
    const auto changed = [this] { emit wordsChanged(); };
    for (QComboBox* list : {ui->cboBasicAntiBackSlash, ui->cboBasicCPCurrent1,
                            ui->cboBasicCPCurrent2, ui->cboFastlockMode, ui->cboAdvPresRatio})
        connect(list, &QComboBox::currentIndexChanged, this, changed);
    connect(ui->chkBasicFastlock, &QCheckBox::toggled, this, changed);
    for (QLineEdit* field : {ui->edtBasicRefFreq, ui->edtBasicChanFreq, ui->edtBasicOutputFreq,
                             ui->edtBasicFastlockCount, ui->edtAdvRefDivision,
                             ui->edtAdvTotalDivide, ui->edAdvNumDivide})
        connect(field, &QLineEdit::textChanged, this, changed);
}

void TfrmMainForm::mnuRegisterFieldsClick()
{
    if (!registerFieldsWindow_)
        registerFieldsWindow_ = new RegisterFieldsWindow(*this);
    registerFieldsWindow_->show();
    registerFieldsWindow_->raise();
    registerFieldsWindow_->activateWindow();
}

const Chips::ChipRow* TfrmMainForm::synthesizerChip() const
{
    return chipRow_ && chipRow_->synthesizer() ? chipRow_ : nullptr;
}

std::vector<std::string> TfrmMainForm::wordsToSend() const
{
    const Chips::ChipRow* chip = synthesizerChip();
    if (!chip)
        return {};
    const Latches latches = chip->build(readFields());
    return {latches.initLatch, latches.referenceLatch, latches.nLatch};
}

void TfrmMainForm::chooseRegisterField(const FieldChoice& choice)
{
    const Chips::ChipRow* chip = synthesizerChip();
    const RegisterMap::LatchLayout* layout = chip ? chip->layoutOf(choice.latch) : nullptr;
    const RegisterMap::FieldLayout* field = layout ? layout->field(choice.name) : nullptr;
    if (!field || field->role != RegisterMap::Role::Fixed)
        return;
    if (choice.value == field->fixed)
        std::erase_if(registerFields_, [&choice](const FieldChoice& c) {
            return c.latch == choice.latch && c.name == choice.name;
        });
    else
        Chips::addChoice(registerFields_, choice);
    emit wordsChanged();
}

QWidget* TfrmMainForm::settingControl(std::string_view key) const
{
    namespace Key = Settings::Key;
    if (key == Key::cpCurrent1)
        return ui->cboBasicCPCurrent1;
    if (key == Key::cpCurrent2)
        return ui->cboBasicCPCurrent2;
    if (key == Key::antiBacklash)
        return ui->cboBasicAntiBackSlash;
    if (key == Key::fastlock)
        return ui->chkBasicFastlock;
    if (key == Key::fastlockMode)
        return ui->cboFastlockMode;
    return nullptr;
}

bool TfrmMainForm::settingFieldEditable(const RegisterMap::FieldLayout& field) const
{
    if (field.role != RegisterMap::Role::Setting)
        return false;
    QWidget* control = settingControl(field.setBy);
    if (const auto* list = qobject_cast<QComboBox*>(control))
        return field.width < 31 && list->count() == (1 << field.width);
    return qobject_cast<QCheckBox*>(control) && field.width == 1;
}

void TfrmMainForm::setSettingField(const RegisterMap::FieldLayout& field, std::uint32_t value)
{
    if (!settingFieldEditable(field))
        return;
    QWidget* control = settingControl(field.setBy);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setChecked(value != 0);
        chkBasicFastlockClick();
        return;
    }
    qobject_cast<QComboBox*>(control)->setCurrentIndex(static_cast<int>(value));
    // Leaving the list runs the plan.
    processCalculationsFreq();
}

std::vector<std::string> TfrmMainForm::applyRegisterSet(const std::vector<std::string>& words)
{
    using RegisterMap::Role;
    namespace FieldName = RegisterMap::FieldName;
    const Chips::ChipRow* chip = synthesizerChip();
    if (!chip)
        return {};

    std::vector<RegisterDecode::Register> registers;
    for (const std::string& word : words) {
        RegisterDecode::Register reg = RegisterDecode::decodeRegister(*chip, word);
        if (chip->layoutOf(reg.latch))
            registers.push_back(std::move(reg));
    }

    // The fixed fields of each latch the file holds are the file's: the ones that differ from
    // the table's values are chosen, the others go back to them.
    std::set<RegisterMap::Latch> latchesGiven;
    for (const RegisterDecode::Register& reg : registers)
        latchesGiven.insert(chip->layoutOf(reg.latch)->latch);
    std::erase_if(registerFields_,
                  [&latchesGiven](const FieldChoice& c) { return latchesGiven.contains(c.latch); });

    std::optional<std::uint32_t> r;
    std::optional<std::uint32_t> b;
    std::optional<std::uint32_t> a;
    for (const RegisterDecode::Register& reg : registers) {
        const RegisterMap::LatchLayout& layout = *chip->layoutOf(reg.latch);
        for (const RegisterMap::FieldLayout& field : layout.fields) {
            const std::optional<std::uint32_t> value = reg.value(field.name);
            if (!value)
                continue;
            if (field.role == Role::Fixed && *value != field.fixed)
                Chips::addChoice(registerFields_,
                                 FieldChoice{layout.latch, std::string(field.name), *value});
            else if (settingFieldEditable(field)) {
                QWidget* control = settingControl(field.setBy);
                if (auto* box = qobject_cast<QCheckBox*>(control))
                    box->setChecked(*value != 0);
                else
                    qobject_cast<QComboBox*>(control)->setCurrentIndex(static_cast<int>(*value));
            } else if (field.name == FieldName::Prescaler && *value < chip->prescalers.size()) {
                ui->cboAdvPresRatio->setCurrentText(QString::number(chip->prescalers[*value]));
            } else if (field.name == FieldName::RCounter)
                r = *value;
            else if (field.name == FieldName::BCounter)
                b = *value;
            else if (field.name == FieldName::ACounter)
                a = *value;
        }
    }
    applyFastlockState();
    const auto counter = [](QLineEdit* edit, std::optional<std::uint32_t> value) {
        if (value)
            edit->setText(QString::number(*value));
    };
    counter(ui->edtAdvRefDivision, r);
    counter(ui->edtAdvTotalDivide, b);
    counter(ui->edAdvNumDivide, a);
    emit wordsChanged();
    processCalculationsDiv();

    // What the window's words hold now against the file's, field by field.
    std::vector<std::string> notTaken;
    const std::vector<std::string> now = wordsToSend();
    for (const RegisterDecode::Register& given : registers) {
        for (const std::string& word : now) {
            const RegisterDecode::Register held = RegisterDecode::decodeRegister(*chip, word);
            if (chip->layoutOf(held.latch) != chip->layoutOf(given.latch))
                continue;
            for (const RegisterDecode::Field& field : given.fields)
                if (held.value(field.name) != field.value)
                    notTaken.push_back(RegisterDecode::latchName(given.latch) + ": " + field.name +
                                       " " + std::to_string(field.value));
        }
    }
    return notTaken;
}
