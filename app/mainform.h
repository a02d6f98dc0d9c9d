#pragma once

#include "board/ShiftDriver.h"
#include "chips/ChipTable.h"
#include "chips/SynthFields.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings, the link choice and the devices are held through pointers, named here only:
// their headers (and the link lines and port addresses under them) reach the files of the
// window that use them, not every object that includes the window.
struct DeviceSystems;
struct LinkChoice;
namespace Settings {
struct Resolved;
struct Setup;
} // namespace Settings
class CustomRow;
class CustomRowBlock;
class BoardLink;
class RegisterFieldsWindow;
class QAbstractButton;
class QAction;
class QLineEdit;
class QPushButton;
class QTimer;

namespace Ui {
class TfrmMainForm;
}

// The program's one window: the chip list, the "Program Chip", "Program Chip - Division",
// "Custom" and "Multi-Frequency" pages, the status-bar buttons and the menus. Every event
// handler runs through ErrorReport::guard. The link to the board is passed in: the program gives
// the link the command line names, the tests a recording one.
class TfrmMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMainForm(BoardLink& link, QWidget* parent = nullptr);
    ~TfrmMainForm() override;

    // The output log keeps its last this many lines; older ones are dropped, never the newest.
    static constexpr int logLineLimit = 100'000;

    // Adds "&Virtual Demo Board" to the Settings menu, above "&Exit": it shows the virtual
    // board's window again, also after it was closed. Only the program with a virtual board
    // has it.
    void addVirtualBoardEntry(QWidget* boardWindow);

    std::int32_t portAddress() const { return portAddress_; }
    int selectedChip() const { return selectedChip_; }
    // Told the chip whose words the window sends from now on, each time the chip list's choice
    // changes: its row of the chip table, nullptr for custom words or none.
    void setChipListener(std::function<void(const Chips::ChipRow*)> listener)
    {
        chipListener_ = std::move(listener);
    }
    // Told before each send of a synthesizer's words what the chip will make differently from
    // what the settings ask (Chips::prescalerWarning), or nothing.
    void setSettingWarningListener(std::function<void(const std::optional<std::string>&)> listener)
    {
        settingWarningListener_ = std::move(listener);
    }

    // Settings from the command line (mainform_settings.cpp). The pause before and after each
    // clock pulse of every send, from now on.
    void setClockPause(int milliseconds);
    int clockPause() const { return pauseMs_; }
    // Starts with these settings: right after the activation routine (at once when it has run)
    // the port is taken, and with a chip the chip is chosen and its fields filled, as if the
    // user had chosen it and typed them. With the settings file's path, the title bar names the
    // file from then on, as after Open Settings....
    void startWithSettings(const Settings::Resolved& settings, const std::string& file = {});

    // The window's values as a set-up: the chosen synthesizer with its fields (the plan from
    // the frequencies, or from the dividers where only they give the window's counters), the
    // link, the port and the pause.
    Settings::Resolved currentSettings() const;
    // Settings ▸ Open Settings...: the file's settings applied as if typed (and its link, when
    // it names one, chosen as in Board Link...); the link, the port and the pause it doesn't
    // give stay as they are. Raises Settings::SettingsFileError or Settings::SettingError (also
    // for a file that names a chip while the two-frequency toggle is on), and then nothing has
    // changed.
    void openSettingsFile(const std::string& path);
    // Settings ▸ Save Settings As...: the window's values written to the file
    // (Settings::writeSettingsFile).
    void saveSettingsFile(const std::string& path);
    // The title bar: the caption, then the settings file's name, marked "*" while the
    // window's values differ from the file's.
    void showSettingsFileInTitle();
    // The caption of the title bar without a settings file.
    static QString windowTitleCaption();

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

    // Shows the link to the board in the menu bar's corner ("Board link: ..."). Where the
    // link isn't a port at an address, "Port &Address" is disabled and says why.
    void showLink(const QString& description, bool portAddressApplies);
    // Sends through this link from now on, and shows it.
    void setBoardLink(BoardLink& link, const LinkChoice& choice);
    const LinkChoice& boardLinkChoice() const;
    // What "Board &Link..." lists and what it calls with the link chosen there; without it the
    // entry is disabled.
    void setLinkChooser(DeviceSystems devices, std::function<void(const LinkChoice&)> choose);
    // Takes "&Virtual Demo Board" out of the Settings menu again.
    void removeVirtualBoardEntry();

    // Menus and exit
    void mnuPortToUseClick();
    void mnuBoardLinkClick();
    void mnuOpenSettingsClick();
    void mnuSaveSettingsClick();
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

    // The key filters of the numeric fields. `key` is the character a keystroke types; set
    // to the null character, the field ignores the keystroke. They act only on a QLineEdit.
    void keyPressAllowDecimalNumeric(QObject* sender, QChar& key);
    void keyPressNODecimalNumeric(QObject* sender, QChar& key);

    // Selects a page of the page control by its place among the pages whose tabs are
    // shown; does nothing when fewer tabs are shown.
    void selectVisibleTab(int visibleIndex);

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

    // ---- Register fields by name (mainform_fields.cpp) ----
    // Settings ▸ Register Fields...: shows the window of the chip's register fields
    // (object name "frmRegisterFields"), made at the first call.
    void mnuRegisterFieldsClick();
    // The chosen synthesizer's row of the chip table; nullptr for custom words or no chip.
    const Chips::ChipRow* synthesizerChip() const;
    // The words the next send would send, in sending order; none without a synthesizer.
    std::vector<std::string> wordsToSend() const;
    // The fixed fields set by name, which every send, update and hop tick lays over the
    // chip's fixed values. Choosing another chip clears them.
    const std::vector<FieldChoice>& registerFields() const { return registerFields_; }
    // Sets a fixed field of the chosen chip; its table's own value takes the choice away.
    void chooseRegisterField(const FieldChoice& choice);
    // Whether a field that a setting sets is one of the window's controls one to one: a list
    // with an item for each of the field's values, the item's index the value (the currents,
    // the anti-backlash width, the ADF4110 family's fastlock mode), or the fastlock check box
    // for a field of one bit.
    bool settingFieldEditable(const RegisterMap::FieldLayout& field) const;
    // Sets such a field through its control, as if the user had chosen the item or clicked
    // the box.
    void setSettingField(const RegisterMap::FieldLayout& field, std::uint32_t value);
    // Takes a register set of the chosen chip (words as bit strings, checked against its
    // latches) as if typed: the fixed fields of each latch the words hold from them, the
    // settings that map one to one into their controls, the prescaler into its list, and R, B
    // and A into the division page followed by the plan from the dividers. Returns the fields
    // whose values the window can't set from here (each "latch: field value"), which then
    // keep the window's values.
    std::vector<std::string> applyRegisterSet(const std::vector<std::string>& words);

signals:
    // Anything the words are built from may have changed: a control of the pages, the chip,
    // the fields set by name.
    void wordsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab and Shift+Tab stop only at controls that show something: the page tabs only while
    // a tab is shown.
    bool focusNextPrevChild(bool next) override;

private:
    using Handler = void (TfrmMainForm::*)();
    using KeyFilter = void (TfrmMainForm::*)(QObject*, QChar&);
    using Family = ChipFamily::Family;
    struct FamilyRow;
    // The window's row of a chip index's family (its set-up, its driver, whether it is a
    // synthesizer), tested in the order ADF4110 family, LMX2326, Custom; null for no chip.
    static const FamilyRow* familyOf(int chip);

    SynthFields readFields() const;
    void writeFields(const SynthFields& fields);
    // Runs one routine of the frequency plan on the fields, for a synthesizer family; what it
    // wrote shows on the window also when it fails.
    using Calculation = void (*Chips::ChipRow::*)(SynthFields&);
    void runPlan(Calculation calculation);
    std::function<void(const std::string&)> outputLog();

    // The four buttons of the status bar, left to right.
    std::array<QPushButton*, 4> statusBarButtons() const;

    void applyFastlockState();
    void applySynthSetup(const ChipFamily::SynthSetup& setup);
    void fitTextsToControls();
    // The window does not shrink below the size at which every page's fields, the chip list
    // and the status-bar buttons are whole.
    void fitMinimumSize();
    // The custom page's column headings follow the rows when they scroll sideways.
    void followRowScroll(int scrolled);
    int headingsScrolled_ = 0;
    void placeAnchoredControls(QWidget* panel);

    // Connects a signal to a handler through the error report.
    template <typename Sender, typename Signal>
    void bind(Sender* sender, Signal signal, Handler handler);
    // The same for a command that drives the board, through runBoardCommand. A button's
    // command leaves the focused field first (leaveFocusedField).
    template <typename Sender, typename Signal>
    void bindBoardCommand(Sender* sender, Signal signal, Handler handler,
                          QAbstractButton* pressed = nullptr);
    // The one place every board command and every hop tick goes through: the wait cursor over
    // the program's windows and the button that started it drawn pressed, from its start to
    // its end, and restored on every path, errors included.
    void runBoardCommand(QAbstractButton* pressed, Handler command);
    // Runs the leave handler of the field that has the focus, as if the focus had left it; the
    // focus stays. A command started from the keyboard then works on what was typed, as one
    // started with the mouse does (the click takes the focus). An error it raises ends the
    // command before it starts.
    void leaveFocusedField();
    void bindLeave(QWidget* control, Handler handler);
    void bindKeys(QLineEdit* field, KeyFilter filter);

    // Builds the family's three latch words from the fields and has its driver send them all,
    // or the N counter latch alone.
    void sendSynthLatches(const FamilyRow& family, bool nLatchOnly);
    void sendCustomLatches();

    std::unique_ptr<Ui::TfrmMainForm> ui;
    BoardLink* link_;
    std::unique_ptr<LinkChoice> linkChoice_;     // never null
    std::unique_ptr<DeviceSystems> linkDevices_; // null until setLinkChooser
    std::function<void(const LinkChoice&)> linkChooser_;
    // The entries after the menu's own: Board Link, Open Settings, Save Settings As.
    void addSettingsEntries();
    QAction* mnuBoardLink_ = nullptr;
    // The settings file opened or saved last, and what the window held then.
    std::string settingsFile_;
    std::unique_ptr<Settings::Setup> settingsFileValues_; // never null
    QString linkText_;                                    // "Board link: ...", as showLink wrote it
    // After a send, on a link that reads MUXOUT back: " · locked" or " · not locked" after the
    // link's text where the function word puts MUXOUT at lock detect, " · MUXOUT high" or
    // " · MUXOUT low" for any other setting of it. A read that fails raises PortError.
    void showMuxout(const Chips::ChipRow& chip, const std::string& functionWord);
    std::int32_t portAddress_; // LPT1's at the start
    int pauseMs_ = ShiftDriver::defaultPauseMilliseconds;
    std::unique_ptr<Settings::Resolved> pendingSettings_; // null when none waits
    std::string pendingSettingsFile_;
    void applyPendingSettings();
    void applySettings(const Settings::Resolved& settings);
    int selectedChip_ = 0;
    // The chip the list's choice stands for: the entry's first row, or the member of its
    // family that a settings file named (the list has one entry for the ADF4110 family).
    const Chips::ChipRow* chipRow_ = Chips::atListIndex(0);
    // The member a settings file names, taken by the next choice of its entry.
    const Chips::ChipRow* namedChip_ = nullptr;
    // Holds the row as the list's chip and tells the chip listener.
    void takeChipRow(const Chips::ChipRow* row);
    std::function<void(const Chips::ChipRow*)> chipListener_;
    std::function<void(const std::optional<std::string>&)> settingWarningListener_;
    bool activated_ = false;

    QHash<QObject*, Handler> leaveHandlers_;
    QHash<QObject*, KeyFilter> keyFilters_;
    // Controls that keep their distance from the right edge of their panel, with it.
    QHash<QWidget*, int> rightMargins_;

    // lockEntries: the focus moves that disabling makes are not the user leaving a field,
    // and the field that had the focus gets it back when the entries are unlocked.
    bool lockingEntries_ = false;
    bool entriesLocked_ = false;
    QPointer<QWidget> focusBeforeLock_;

    // The hop timer (object name "tmrMultiFreq"): disabled, 1000 ms until "Start" sets it.
    QTimer* tmrMultiFreq = nullptr;

    // Register fields by name
    void notifyWordChanges();
    QWidget* settingControl(std::string_view key) const;
    std::vector<FieldChoice> registerFields_;
    QPointer<RegisterFieldsWindow> registerFieldsWindow_;

    // Two-frequency toggle state
    void keepHopModeButtons();
    // The line below the page's controls: while hopping, which frequency is on the chip and
    // how many hops have been made since "Start"; empty otherwise.
    void showHopState(const QString& frequencyName, const QString& frequency);
    int hopsMade_ = 0;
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
    // The block that the next row goes into while it takes one.
    QPointer<CustomRowBlock> rowBlock_;
};
