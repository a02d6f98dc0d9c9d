#include "app/mainform.h"

#include "ui_mainform.h"

#include "app/bannerimage.h"
#include "app/customrows.h"
#include "app/leavingfocus.h"
#include "app/registerfieldswindow.h"
#include "board/PortError.h"
#include "chips/ChipDrivers.h"
#include "chips/ChipTable.h"
#include "chips/FrequencyPlan.h"
#include "chips/Latches.h"
#include "convert/LptAddresses.h"
#include "dialogs/about.h"
#include "dialogs/errorreport.h"
#include "dialogs/portselectform.h"
#include "links/DeviceSearch.h"
#include "links/LinkChoice.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

#include <array>
#include <optional>
#include <utility>

// The pictures live in the widgets library; a static library needs its resources named once.
static void initDemoboardResources()
{
    Q_INIT_RESOURCE(demoboard);
}

namespace {

const QString windowCaption = QStringLiteral("Corvane Demo Board Configuration");
const QString newFrequencyHeader = QStringLiteral("--- Setting New Freq ---");

// The width of the panels in the layout file: the right-anchored controls keep the
// distance from the right edge that they have there.
constexpr int designPanelWidth = 568;

// The banner's pixels (resources/banner.rgb, drawn by resources/make-pictures.sh).
constexpr QSize bannerSize(750, 104);

// Has a chip family's driver, bound to the port address, send the words given, in order,
// skipping the empty ones; the driver echoes each in the log after it is sent.
template <typename Driver>
void sendThrough(BoardLink& link, std::int32_t address, LogSink log, int pauseMilliseconds,
                 const Latches& latches)
{
    Driver driver(link, address, std::move(log), pauseMilliseconds);
    driver.sendLatches(latches.initLatch, latches.referenceLatch, latches.nLatch);
}

// The character that a keystroke types into a field, as a key-press handler sees it, or
// nothing for keys that type none (arrows, Home, End, Delete, Tab, function keys).
// Backspace, Enter and Escape are characters, and so are Ctrl with a letter (the control
// characters of the clipboard shortcuts among them). An Alt or Meta combination that is no
// accelerator reaches the field, which would type its character: that is a typed character
// too.
std::optional<QChar> typedCharacter(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const int key = event.key();
    const bool control = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Backspace:
        return control ? QChar(0x7f) : QChar(0x08);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(0x0d);
    case Qt::Key_Escape:
        return QChar(0x1b);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    if (control)
        return key >= Qt::Key_A && key <= Qt::Key_Z ? std::optional(QChar(key - Qt::Key_A + 1))
                                                    : std::nullopt;
    const QString text = event.text();
    if (text.isEmpty() || !text.front().isPrint())
        return std::nullopt;
    return text.front();
}

bool isDigitOrBackspace(QChar key)
{
    return key == QChar(0x08) || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

std::string textOf(const QLineEdit* field)
{
    return field->text().toStdString();
}

// Writes a text only when it differs, so that a field the calculation didn't change keeps
// its cursor and selection as the user left them.
void setTextIfChanged(QLineEdit* field, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (field->text() != value)
        field->setText(value);
}

} // namespace

// What the set-up and the board commands need of a chip family besides what ChipFamily knows
// (its latch builder and its frequency plan): the window's set-up, and for a synthesizer the
// driver that sends its words. Custom has no driver of latches; it sends its rows.
struct TfrmMainForm::FamilyRow {
    Family family;
    void (TfrmMainForm::*setup)();
    void (*send)(BoardLink&, std::int32_t, LogSink, int pauseMilliseconds, const Latches&);
    bool synthesizer;
};

TfrmMainForm::TfrmMainForm(BoardLink& link, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TfrmMainForm>()),
      link_(&link),
      linkChoice_(std::make_unique<LinkChoice>()),
      settingsFileValues_(std::make_unique<Settings::Setup>()),
      portAddress_(lpt1Address)
{
    initDemoboardResources();
    ui->setupUi(this);
    ui->JvImage1->setPicture(rawRgbPicture(QStringLiteral(":/banner.rgb"), bannerSize));
    // The chip list, from the chip table, nothing chosen.
    for (const Chips::ChipRow* chip : Chips::windowList())
        ui->cboChipSelect->addItem(QString::fromUtf8(
            chip->listText.data(), static_cast<qsizetype>(chip->listText.size())));
    ui->cboChipSelect->setCurrentIndex(-1);
    // A click on a tab takes the focus to the tabs, as leaving a field for another page
    // should; otherwise the focus would drop into a field of the new page.
    ui->pclPageInterface->tabBar()->setFocusPolicy(Qt::StrongFocus);

    tmrMultiFreq = new QTimer(this);
    tmrMultiFreq->setObjectName(QStringLiteral("tmrMultiFreq"));
    tmrMultiFreq->setInterval(1000);

    for (QWidget* control :
         {static_cast<QWidget*>(ui->cboChipSelect), static_cast<QWidget*>(ui->btnShowMultiFreq),
          static_cast<QWidget*>(ui->btnUpdateFrequency), static_cast<QWidget*>(ui->btnSendLatches),
          static_cast<QWidget*>(ui->btnExit)})
        rightMargins_.insert(control, designPanelWidth - control->geometry().right() - 1);
    ui->pnlConfig->installEventFilter(this);
    ui->pnlStatus->installEventFilter(this);
    // "&Send Lock Details" and the menu "&Settings" share Alt+S; see eventFilter.
    ui->mmuMainMenu->installEventFilter(this);
    for (QPushButton* button : statusBarButtons())
        button->installEventFilter(this);

    bind(ui->cboChipSelect, &QComboBox::currentIndexChanged, &TfrmMainForm::cboChipSelectChange);
    bind(ui->chkBasicFastlock, &QCheckBox::clicked, &TfrmMainForm::chkBasicFastlockClick);
    bind(ui->cboAdvPresRatio, &QComboBox::activated, &TfrmMainForm::processCalculationsFreq);
    bindBoardCommand(ui->jsbBasicFreqUpDown, &SpinButton::topClick,
                     &TfrmMainForm::jsbBasicFreqUpDownTopClick);
    bindBoardCommand(ui->jsbBasicFreqUpDown, &SpinButton::bottomClick,
                     &TfrmMainForm::jsbBasicFreqUpDownBottomClick);
    bind(ui->SpeedButton2, &QToolButton::clicked, &TfrmMainForm::SpeedButton2Click);
    bind(ui->btnMultiStart, &QPushButton::clicked, &TfrmMainForm::btnMultiStartClick);
    bind(ui->btnMultiEnd, &QPushButton::clicked, &TfrmMainForm::btnMultiEndClick);
    bindBoardCommand(ui->btnShowMultiFreq, &QPushButton::clicked,
                     &TfrmMainForm::btnShowMultiFreqClick, ui->btnShowMultiFreq);
    bindBoardCommand(ui->btnUpdateFrequency, &QPushButton::clicked,
                     &TfrmMainForm::btnUpdateFrequencyClick, ui->btnUpdateFrequency);
    bindBoardCommand(ui->btnSendLatches, &QPushButton::clicked, &TfrmMainForm::btnSendLatchesClick,
                     ui->btnSendLatches);
    bind(ui->btnExit, &QPushButton::clicked, &TfrmMainForm::btnExitClick);
    bind(ui->mnuPortToUse, &QAction::triggered, &TfrmMainForm::mnuPortToUseClick);
    bind(ui->mnuExit, &QAction::triggered, &TfrmMainForm::mnuExitClick);
    bind(ui->mnuAbout, &QAction::triggered, &TfrmMainForm::mnuAboutClick);
    bind(ui->mnuRegisterFields, &QAction::triggered, &TfrmMainForm::mnuRegisterFieldsClick);
    addSettingsEntries();
    bindBoardCommand(tmrMultiFreq, &QTimer::timeout, &TfrmMainForm::tmrMultiFreqTimer);

    for (QWidget* control :
         {static_cast<QWidget*>(ui->edtBasicRefFreq), static_cast<QWidget*>(ui->edtBasicChanFreq),
          static_cast<QWidget*>(ui->edtBasicFastlockCount),
          static_cast<QWidget*>(ui->edtBasicFastLockTime),
          static_cast<QWidget*>(ui->cboBasicAntiBackSlash),
          static_cast<QWidget*>(ui->cboBasicCPCurrent1),
          static_cast<QWidget*>(ui->cboBasicCPCurrent2), static_cast<QWidget*>(ui->cboFastlockMode),
          static_cast<QWidget*>(ui->cboAdvPresRatio)})
        bindLeave(control, &TfrmMainForm::processCalculationsFreq);
    bindLeave(ui->edtBasicOutputFreq, &TfrmMainForm::edtBasicOutputFreqExit);
    for (QWidget* control : {ui->edtAdvRefDivision, ui->edtAdvTotalDivide, ui->edAdvNumDivide})
        bindLeave(control, &TfrmMainForm::processCalculationsDiv);

    for (QLineEdit* field : {ui->edtBasicRefFreq, ui->edtBasicChanFreq, ui->edtBasicOutputFreq,
                             ui->edtBasicFastlockCount, ui->edtBasicFastLockTime})
        bindKeys(field, &TfrmMainForm::keyPressAllowDecimalNumeric);
    for (QLineEdit* field : {ui->edtAdvRefDivision, ui->edtAdvTotalDivide, ui->edAdvNumDivide})
        bindKeys(field, &TfrmMainForm::keyPressNODecimalNumeric);

    // A drop-down list takes the wheel only when it has the focus (see eventFilter), and the
    // wheel gives it none: scrolling over the window changes no setting on the way.
    for (QComboBox* list : findChildren<QComboBox*>()) {
        list->setFocusPolicy(Qt::StrongFocus);
        list->installEventFilter(this);
    }

    notifyWordChanges();

    // The Custom page's notice keeps off the page's edges.
    ui->lblCustomWarning->setContentsMargins(6, 2, 6, 0);
    connect(ui->sbxCustomRegisters->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmMainForm::followRowScroll);
    fitMinimumSize();

    // A day of hopping must not fill the memory.
    ui->mmoBasicOutput->setMaximumBlockCount(logLineLimit);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
}

// The register fields window reads the controls whenever they change: it goes before them.
TfrmMainForm::~TfrmMainForm()
{
    delete registerFieldsWindow_.data();
}

template <typename Sender, typename Signal>
void TfrmMainForm::bind(Sender* sender, Signal signal, Handler handler)
{
    connect(sender, signal, this,
            [this, handler] { ErrorReport::guard(this, [this, handler] { (this->*handler)(); }); });
}

template <typename Sender, typename Signal>
void TfrmMainForm::bindBoardCommand(Sender* sender, Signal signal, Handler handler,
                                    QAbstractButton* pressed)
{
    connect(sender, signal, this, [this, handler, pressed] {
        ErrorReport::guard(this, [this, handler, pressed] {
            if (pressed)
                leaveFocusedField();
            runBoardCommand(pressed, handler);
        });
    });
}

void TfrmMainForm::runBoardCommand(QAbstractButton* pressed, Handler command)
{
    // The window's thread is held until the command ends, so both are drawn at once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<QAbstractButton> button = pressed;
    if (button) {
        button->setDown(true);
        button->repaint();
    }
    const auto restore = qScopeGuard([button] {
        if (button)
            button->setDown(false);
        QApplication::restoreOverrideCursor();
    });
    try {
        (this->*command)();
    } catch (const PortError& error) {
        // No parallel port answers: one more line says how to try the program without a board.
        const std::string message = error.what();
        if (linkChoice_->kind == "parport" && message.starts_with(noPortAt(portAddress_)))
            throw PortError(message + "\nTo try the program without a board, choose Settings "
                                      "▸ Board Link... ▸ virtual demo board, or start "
                                      "it as demoboard --virtual-board.");
        throw;
    }
}

void TfrmMainForm::leaveFocusedField()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || entriesLocked_)
        return;
    if (const auto found = leaveHandlers_.constFind(focused); found != leaveHandlers_.constEnd()) {
        (this->*found.value())();
        return;
    }
    for (CustomRow* row : customRows_) {
        if (row->hexEdit() == focused) {
            cusChangeHex(*row);
            return;
        }
    }
}

void TfrmMainForm::addVirtualBoardEntry(QWidget* boardWindow)
{
    auto* entry = new QAction(QStringLiteral("&Virtual Demo Board"), this);
    entry->setObjectName(QStringLiteral("mnuVirtualBoard"));
    ui->mnuSettings->insertAction(ui->N1, entry);
    const QPointer<QWidget> window = boardWindow;
    connect(entry, &QAction::triggered, this, [window] {
        if (!window)
            return;
        window->show();
        window->raise();
        window->activateWindow();
    });
}

void TfrmMainForm::bindLeave(QWidget* control, Handler handler)
{
    leaveHandlers_.insert(control, handler);
    control->installEventFilter(this);
}

void TfrmMainForm::bindKeys(QLineEdit* field, KeyFilter filter)
{
    keyFilters_.insert(field, filter);
    field->installEventFilter(this);
}

bool TfrmMainForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Leaving a control runs its handler.
        const auto found = leaveHandlers_.constFind(watched);
        if (found != leaveHandlers_.constEnd() && !lockingEntries_ && isLeavingFocus(*event)) {
            const Handler handler = found.value();
            ErrorReport::guard(this, [this, handler] { (this->*handler)(); });
        }
        break;
    }
    case QEvent::KeyPress: {
        const auto found = keyFilters_.constFind(watched);
        if (found == keyFilters_.constEnd())
            break;
        if (const auto typed = typedCharacter(*static_cast<QKeyEvent*>(event))) {
            QChar key = *typed;
            (this->*found.value())(watched, key);
            if (key.isNull())
                return true;
        }
        break;
    }
    case QEvent::Shortcut: {
        // An accelerator that a status-bar button shares with a menu of the menu bar would
        // otherwise alternate between the two, pressing neither the button nor opening the
        // menu reliably. The button takes it while it can be used; when it is disabled or
        // hidden the accelerator is the menu's alone.
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous())
            break;
        for (QPushButton* button : statusBarButtons()) {
            if (button->shortcut() == shortcut->key() && button->isVisible() &&
                button->isEnabled()) {
                button->animateClick();
                return true;
            }
        }
        break;
    }
    case QEvent::Wheel: {
        // Over a drop-down list without the focus, the wheel is the page's: it goes on to the
        // list's parent, as if the list weren't there.
        auto* list = qobject_cast<QComboBox*>(watched);
        if (!list || list->hasFocus())
            break;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWheelEvent passed(list->mapToParent(wheel->position()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                           wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        QCoreApplication::sendEvent(list->parentWidget(), &passed);
        return true;
    }
    case QEvent::Resize:
        if (watched == ui->pnlConfig || watched == ui->pnlStatus)
            placeAnchoredControls(static_cast<QWidget*>(watched));
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

std::array<QPushButton*, 4> TfrmMainForm::statusBarButtons() const
{
    return {ui->btnShowMultiFreq, ui->btnUpdateFrequency, ui->btnSendLatches, ui->btnExit};
}

void TfrmMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        ErrorReport::guard(this, [this] {
            FormActivate();
            applyPendingSettings();
        });
    }
}

// Shown for the first time, the window asks to become the active one, as a program's main
// window does at start; the activation then runs FormActivate. Without this a display with
// no window manager would never activate it.
void TfrmMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!activated_ && !event->spontaneous())
        activateWindow();
}

bool TfrmMainForm::focusNextPrevChild(bool next)
{
    QTabBar* tabs = ui->pclPageInterface->tabBar();
    bool tabShown = false;
    for (int index = 0; index < tabs->count(); ++index)
        tabShown = tabShown || tabs->isTabVisible(index);
    tabs->setFocusPolicy(tabShown ? Qt::StrongFocus : Qt::NoFocus);
    return QMainWindow::focusNextPrevChild(next);
}

void TfrmMainForm::fitMinimumSize()
{
    // Pages without a layout hold their controls at fixed places: they need the corner of the
    // lowest and rightmost one.
    for (QWidget* page : {ui->tbsPageBasic, ui->tbsPageAdvanced, ui->tbsMultipleFreq,
                          static_cast<QWidget*>(ui->pnlCusRegisters)}) {
        const QRect used = page->childrenRect();
        page->setMinimumSize(used.right() + 1, used.bottom() + 1);
    }
    // The status-bar buttons keep their distance from the right edge; the leftmost one keeps
    // at least the gap it has at the left edge of the list's label.
    const int leftGap = ui->lblChipSelection->x();
    int statusWidth = 0;
    for (QPushButton* button : statusBarButtons())
        statusWidth = std::max(statusWidth, rightMargins_.value(button) + button->width());
    ui->pnlStatus->setMinimumWidth(statusWidth + leftGap);
    // The chip list stretches with the window, down to the width of its longest entry.
    ui->pnlConfig->setMinimumWidth(ui->cboChipSelect->x() +
                                   ui->cboChipSelect->minimumSizeHint().width() +
                                   rightMargins_.value(ui->cboChipSelect));
}

void TfrmMainForm::followRowScroll(int scrolled)
{
    const int shift = scrolled - headingsScrolled_;
    headingsScrolled_ = scrolled;
    for (QWidget* heading : {ui->lblCusBinary, ui->lblCusHex, ui->lblCustomLen})
        heading->move(heading->x() - shift, heading->y());
}

void TfrmMainForm::placeAnchoredControls(QWidget* panel)
{
    for (auto it = rightMargins_.constBegin(); it != rightMargins_.constEnd(); ++it) {
        QWidget* control = it.key();
        if (control->parentWidget() != panel)
            continue;
        const int right = panel->width() - it.value();
        if (control == ui->cboChipSelect)
            control->resize(std::max(0, right - control->x()), control->height());
        else
            control->move(right - control->width(), control->y());
    }
}

// ---------------------------------------------------------------------------------------
// Start state and chip families

const TfrmMainForm::FamilyRow* TfrmMainForm::familyOf(int chip)
{
    static const FamilyRow adf4110{Family::ADF4110, &TfrmMainForm::setupADF4110,
                                   &sendThrough<TADF4110>, true};
    static const FamilyRow lmx2326{Family::LMX2326, &TfrmMainForm::setupLMX2326,
                                   &sendThrough<TLMX2326>, true};
    static const FamilyRow custom{Family::Custom, &TfrmMainForm::setupCustom, nullptr, false};
    const Chips::ChipRow* row = Chips::atListIndex(chip);
    if (!row)
        return nullptr;
    switch (row->family) {
    case Family::ADF4110:
        return &adf4110;
    case Family::LMX2326:
        return &lmx2326;
    case Family::Custom:
        return &custom;
    case Family::None:
        break;
    }
    return nullptr;
}

QString TfrmMainForm::windowTitleCaption()
{
    return windowCaption;
}

void TfrmMainForm::FormActivate()
{
    setPrinterPorts(lpt1Address);
    chkBasicFastlockClick();
    selectedChip_ = -1;
    chipRow_ = nullptr;
    chipSelected();
    lockEntries(true);
    QTabWidget* pages = ui->pclPageInterface;
    pages->setTabVisible(pages->indexOf(ui->tbsMultipleFreq), false);
    pages->setTabVisible(pages->indexOf(ui->tbsCUSYNTHRegisters), false);
    setWindowTitle(windowCaption);
    QCoreApplication::setApplicationName(QStringLiteral("demoboard"));
    ErrorReport::setApplicationTitle(windowTitle());
    // The captions as the layout file gives them; the values of the fields and lists are
    // not captions and stay as they are.
    ui->retranslateUi(this);
    selectVisibleTab(0);
    fitTextsToControls();
    fitMinimumSize();
}

void TfrmMainForm::lockEntries(bool lock)
{
    if (lock && !entriesLocked_)
        focusBeforeLock_ = QApplication::focusWidget();
    {
        const QScopedValueRollback<bool> quiet(lockingEntries_, true);
        const bool enable = !lock;
        ui->jsbBasicFreqUpDown->setEnabled(enable);
        ui->tbsPageBasic->setEnabled(enable);
        ui->tbsPageAdvanced->setEnabled(enable);
        ui->btnSendLatches->setEnabled(enable);
        ui->btnUpdateFrequency->setEnabled(enable);
        ui->btnShowMultiFreq->setEnabled(enable);
    }
    entriesLocked_ = lock;
    if (!lock && focusBeforeLock_) {
        QWidget* field = std::exchange(focusBeforeLock_, nullptr);
        if (field->isEnabled() && field->isVisible() && QApplication::focusWidget() != field)
            field->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmMainForm::chipSelected()
{
    QTabWidget* pages = ui->pclPageInterface;
    pages->setTabVisible(pages->indexOf(ui->tbsCUSYNTHRegisters), false);
    pages->setTabVisible(pages->indexOf(ui->tbsPageBasic), false);
    pages->setTabVisible(pages->indexOf(ui->tbsPageAdvanced), false);
    ui->chkBasicFastlock->setChecked(false);
    applyFastlockState();
    ui->edtBasicFastlockCount->setText(QStringLiteral("0"));
    ui->cboAdvPresRatio->setCurrentIndex(1);
    ui->edtBasicFastLockTime->show();
    ui->lblBasicFastLockTime->show();
    ui->btnShowMultiFreq->hide();
    ui->btnUpdateFrequency->hide();
    if (const FamilyRow* family = familyOf(selectedChip_))
        (this->*family->setup)();
}

void TfrmMainForm::setupADF4110()
{
    applySynthSetup(chipRow_->start);
}

void TfrmMainForm::setupLMX2326()
{
    applySynthSetup(chipRow_->start);
}

void TfrmMainForm::setupCustom()
{
    QTabWidget* pages = ui->pclPageInterface;
    pages->setTabVisible(pages->indexOf(ui->tbsCUSYNTHRegisters), true);
    if (!pages->isTabVisible(pages->currentIndex()))
        selectVisibleTab(0);
}

void TfrmMainForm::applySynthSetup(const ChipFamily::SynthSetup& setup)
{
    QTabWidget* pages = ui->pclPageInterface;
    pages->setTabVisible(pages->indexOf(ui->tbsPageBasic), true);
    pages->setTabVisible(pages->indexOf(ui->tbsPageAdvanced), true);
    if (!pages->isTabVisible(pages->currentIndex()))
        selectVisibleTab(0);
    ui->btnShowMultiFreq->show();
    ui->btnUpdateFrequency->show();
    ui->cboFastlockMode->clear();
    for (const std::string& mode : setup.fastlockModes)
        ui->cboFastlockMode->addItem(QString::fromStdString(mode));
    ui->cboFastlockMode->setCurrentIndex(0);
    ui->cboAdvPresRatio->setCurrentIndex(
        ui->cboAdvPresRatio->findText(QString::fromStdString(setup.prescaler)));
    ui->chkBasicFastlock->setChecked(setup.fastlockOn);
    applyFastlockState();
    ui->edtBasicFastlockCount->setText(QString::fromStdString(setup.fastlockCount));
    ui->edtBasicFastLockTime->setVisible(setup.fastlockTimeShown);
    ui->lblBasicFastLockTime->setVisible(setup.fastlockTimeShown);
    // The plan runs once, last, with the family's prescaler: the fields end as if it had
    // run at each fastlock step, and a text that doesn't convert can't leave the window
    // half set up for the family.
    processCalculationsFreq();
}

void TfrmMainForm::cboChipSelectChange()
{
    lockEntries(true);
    const auto unlock = qScopeGuard([this] {
        lockEntries(false);
        ui->btnShowMultiFreq->setEnabled(false);
        ui->btnUpdateFrequency->setEnabled(false);
        emit wordsChanged();
    });
    ui->mmoBasicOutput->clear();
    selectedChip_ = ui->cboChipSelect->currentIndex();
    // The fields set by name are the last chip's.
    registerFields_.clear();
    const Chips::ChipRow* named = std::exchange(namedChip_, nullptr);
    takeChipRow(named && named->listIndex == selectedChip_ ? named
                                                           : Chips::atListIndex(selectedChip_));
    chipSelected();
}

void TfrmMainForm::takeChipRow(const Chips::ChipRow* row)
{
    chipRow_ = row;
    if (chipListener_)
        chipListener_(row && row->synthesizer() ? row : nullptr);
}

void TfrmMainForm::applyFastlockState()
{
    const bool on = ui->chkBasicFastlock->isChecked();
    ui->cboFastlockMode->setEnabled(on);
    ui->edtBasicFastlockCount->setEnabled(on);
    ui->edtBasicFastLockTime->setEnabled(on);
}

void TfrmMainForm::chkBasicFastlockClick()
{
    applyFastlockState();
    processCalculationsFreq();
}

void TfrmMainForm::selectVisibleTab(int visibleIndex)
{
    QTabWidget* pages = ui->pclPageInterface;
    for (int index = 0; index < pages->count(); ++index) {
        if (pages->isTabVisible(index) && visibleIndex-- == 0) {
            pages->setCurrentIndex(index);
            return;
        }
    }
}

void TfrmMainForm::fitTextsToControls()
{
    // The layout is drawn for Tahoma; a wider or taller substitute face widens a label into
    // the free space on its right (both sides for a centred one) and heightens it about its
    // middle.
    const auto labels = findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->wordWrap() || label->parentWidget()->layout())
            continue;
        const QFontMetrics metrics = label->fontMetrics();
        QRect place = label->geometry();
        const int width = metrics.horizontalAdvance(label->text());
        if (width > place.width()) {
            if (label->alignment() & Qt::AlignHCenter)
                place.adjust(-(width - place.width()) / 2, 0, 0, 0);
            place.setWidth(width);
        }
        if (metrics.height() > place.height()) {
            place.adjust(0, -(metrics.height() - place.height()) / 2, 0, 0);
            place.setHeight(metrics.height());
        }
        label->setGeometry(place);
    }
}

// ---------------------------------------------------------------------------------------
// Board commands

void TfrmMainForm::btnSendLatchesClick()
{
    const FamilyRow* family = familyOf(selectedChip_);
    if (!family)
        return;
    lockEntries(true);
    const auto unlock = qScopeGuard([this] { lockEntries(false); });
    ui->mmoBasicOutput->clear();
    if (family->synthesizer) {
        sendSynthLatches(*family, false);
        ui->btnShowMultiFreq->setEnabled(true);
        ui->btnUpdateFrequency->setEnabled(true);
    } else {
        sendCustomLatches();
    }
}

void TfrmMainForm::updateJustFrequency()
{
    const FamilyRow* family = familyOf(selectedChip_);
    if (!family)
        return;
    lockEntries(true);
    const auto unlock = qScopeGuard([this] {
        lockEntries(false);
        if (multiFreqActive)
            ui->btnUpdateFrequency->setEnabled(false);
    });
    ui->mmoBasicOutput->appendPlainText(newFrequencyHeader);
    if (family->synthesizer)
        sendSynthLatches(*family, true);
}

void TfrmMainForm::btnUpdateFrequencyClick()
{
    lockEntries(true);
    const auto unlock = qScopeGuard([this] { lockEntries(false); });
    updateJustFrequency();
}

void TfrmMainForm::setPrinterPorts(std::int32_t address)
{
    if (address > 0)
        portAddress_ = address;
    showSettingsFileInTitle();
}

std::function<void(const std::string&)> TfrmMainForm::outputLog()
{
    return [this](const std::string& line) {
        ui->mmoBasicOutput->appendPlainText(QString::fromStdString(line));
    };
}

// A fault of the port is not swallowed: it leaves the command at once, the words sent
// before it stay in the log, the entries are unlocked on the way out, and the error report
// says what went wrong.
void TfrmMainForm::sendSynthLatches(const FamilyRow& family, bool nLatchOnly)
{
    const Chips::ChipRow& chip = *chipRow_;
    const SynthFields fields = readFields();
    // The chip list offers every prescaler; a chip with a prescaler of its own makes another
    // output than the plan's, which the log and the board say.
    const std::optional<std::string> warning = Chips::prescalerWarning(chip, fields);
    if (settingWarningListener_)
        settingWarningListener_(warning);
    Latches latches = chip.build(fields);
    const std::string functionWord = latches.initLatch;
    if (nLatchOnly)
        latches = {{}, {}, std::move(latches.nLatch)};
    family.send(*link_, portAddress_, outputLog(), pauseMs_, latches);
    showMuxout(chip, functionWord);
    if (warning && !nLatchOnly)
        ui->mmoBasicOutput->appendPlainText(QStringLiteral("Warning: ") +
                                            QString::fromStdString(*warning));
}

void TfrmMainForm::sendCustomLatches()
{
    TCUSYNTH driver(*link_, portAddress_, pauseMs_);
    driver.sendCustomRegisters(customRegisterWords());
}

// ---------------------------------------------------------------------------------------
// Menus and exit

void TfrmMainForm::mnuPortToUseClick()
{
    TfrmSelectPort dialog(this);
    dialog.currentPort = portAddress_;
    const int result = dialog.exec();
    if (result != 2)
        setPrinterPorts(result);
}

void TfrmMainForm::mnuAboutClick()
{
    TAboutBox about(this);
    about.exec();
}

void TfrmMainForm::mnuExitClick()
{
    close();
}

void TfrmMainForm::btnExitClick()
{
    close();
}

// ---------------------------------------------------------------------------------------
// The frequency plan on the window

SynthFields TfrmMainForm::readFields() const
{
    SynthFields fields;
    fields.reference = textOf(ui->edtBasicRefFreq);
    fields.channel = textOf(ui->edtBasicChanFreq);
    fields.output = textOf(ui->edtBasicOutputFreq);
    fields.antiBacklash = ui->cboBasicAntiBackSlash->currentIndex();
    fields.currentSetting1 = ui->cboBasicCPCurrent1->currentText().toStdString();
    fields.currentSetting2 = ui->cboBasicCPCurrent2->currentText().toStdString();
    fields.fastlock = ui->chkBasicFastlock->isChecked();
    fields.fastlockMode = ui->cboFastlockMode->currentText().toStdString();
    fields.fastlockCount = textOf(ui->edtBasicFastlockCount);
    fields.rCounter = textOf(ui->edtAdvRefDivision);
    fields.prescaler = ui->cboAdvPresRatio->currentText().toStdString();
    fields.bCounter = textOf(ui->edtAdvTotalDivide);
    fields.aCounter = textOf(ui->edAdvNumDivide);
    fields.registerFields = registerFields_;
    return fields;
}

// The calculations write edit texts only; the lists and the check box are the user's.
void TfrmMainForm::writeFields(const SynthFields& fields)
{
    setTextIfChanged(ui->edtBasicRefFreq, fields.reference);
    setTextIfChanged(ui->edtBasicChanFreq, fields.channel);
    setTextIfChanged(ui->edtBasicOutputFreq, fields.output);
    setTextIfChanged(ui->edtBasicFastlockCount, fields.fastlockCount);
    setTextIfChanged(ui->edtAdvRefDivision, fields.rCounter);
    setTextIfChanged(ui->edtAdvTotalDivide, fields.bCounter);
    setTextIfChanged(ui->edAdvNumDivide, fields.aCounter);
}

// The synthesizer families have a frequency plan; Custom and no chip have none.
void TfrmMainForm::runPlan(Calculation calculation)
{
    const FamilyRow* family = familyOf(selectedChip_);
    if (!family || !family->synthesizer)
        return;
    SynthFields fields = readFields();
    try {
        (chipRow_->*calculation)(fields);
    } catch (...) {
        writeFields(fields);
        throw;
    }
    writeFields(fields);
}

void TfrmMainForm::processCalculationsFreq()
{
    runPlan(&Chips::ChipRow::fromFrequency);
}

void TfrmMainForm::processCalculationsDiv()
{
    runPlan(&Chips::ChipRow::fromDividers);
}

void TfrmMainForm::edtBasicOutputFreqExit()
{
    processCalculationsFreq();
    const QString output = ui->edtBasicOutputFreq->text();
    ui->edtMultiFreq1->setText(output);
    ui->edtMultiFreq2->setText(output);
}

void TfrmMainForm::increaseFreqBySpacing(bool up)
{
    lockEntries(true);
    const auto unlock = qScopeGuard([this] { lockEntries(false); });
    ui->edtBasicOutputFreq->setText(QString::fromStdString(FrequencyPlan::steppedOutputFreq(
        textOf(ui->edtBasicOutputFreq), textOf(ui->edtBasicChanFreq), up)));
    processCalculationsFreq();
    updateJustFrequency();
}

void TfrmMainForm::jsbBasicFreqUpDownTopClick()
{
    increaseFreqBySpacing(true);
}

void TfrmMainForm::jsbBasicFreqUpDownBottomClick()
{
    increaseFreqBySpacing(false);
}

void TfrmMainForm::keyPressAllowDecimalNumeric(QObject* sender, QChar& key)
{
    const auto* field = qobject_cast<QLineEdit*>(sender);
    if (!field)
        return;
    if (isDigitOrBackspace(key))
        return;
    if (key == QLatin1Char('.') && !field->text().contains(QLatin1Char('.')))
        return;
    key = QChar();
}

void TfrmMainForm::keyPressNODecimalNumeric(QObject* sender, QChar& key)
{
    if (!qobject_cast<QLineEdit*>(sender))
        return;
    if (!isDigitOrBackspace(key))
        key = QChar();
}
