#include "app/program.h"

#include "app/mainform.h"
#include "app/virtualboardwindow.h"
#include "capture/VcdCapture.h"
#include "dialogs/errorreport.h"
#include "links/DeviceSearch.h"
#include "links/LinkFactory.h"
#include "links/ParportDirectory.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <ostream>

namespace {

constexpr int windowGap = 16;          // room for the window frames between the two windows
constexpr int boardMinimumWidth = 640; // the board's window still shows its lists usefully

// Puts the two windows side by side, the main window on the left, centred together on the
// main window's screen. On a narrow screen the board's window gives up width, down to
// boardMinimumWidth, and then covers the main window's right part rather than leave the screen.
// Sizes count the window frames where the platform already knows them.
void placeSideBySide(QWidget& mainWindow, QWidget& boardWindow)
{
    const QScreen* screen = mainWindow.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize mainFrame = mainWindow.frameGeometry().size();
    const QSize boardBorders = boardWindow.frameGeometry().size() - boardWindow.size();

    const int besideMain = area.width() - mainFrame.width() - windowGap;
    const int boardFrameWidth =
        std::min(boardWindow.width() + boardBorders.width(),
                 std::max(besideMain, std::min(boardMinimumWidth, area.width())));
    const int boardFrameHeight =
        std::min(boardWindow.height() + boardBorders.height(), area.height());
    boardWindow.resize(boardFrameWidth - boardBorders.width(),
                       boardFrameHeight - boardBorders.height());

    const int width = mainFrame.width() + windowGap + boardFrameWidth;
    const int left = area.left() + std::max(0, (area.width() - width) / 2);
    const int height = std::max(mainFrame.height(), boardFrameHeight);
    const int top = std::clamp(mainWindow.frameGeometry().top(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - height));
    mainWindow.move(left, top);
    const int boardLeft =
        std::min(left + mainFrame.width() + windowGap, area.right() + 1 - boardFrameWidth);
    boardWindow.move(std::max(area.left(), boardLeft), top);
}

// The settings of the command line: the settings file, with --pause-ms and the link
// (--link, --virtual-board) laid on top.
Settings::Resolved windowSettings(const Options& options)
{
    Settings::Setup given;
    if (!options.pauseMs.empty())
        given.set(Settings::Key::pauseMs, {options.pauseMs, "--pause-ms"});
    if (options.linkGiven || options.virtualBoard)
        given.set(Settings::Key::link, {linkChoiceText(linkOf(options)),
                                        options.virtualBoard ? "--virtual-board" : "--link"});
    Settings::Resolved resolved = Settings::load(options.settingsPath, given);
    if (!options.pauseMs.empty())
        if (const std::string refusal =
                LinkTable::pauseRefusal(resolved.link, "--pause-ms", options.pauseMs);
            !refusal.empty())
            throw Settings::SettingError(Settings::SettingError::Kind::Usage, refusal);
    return resolved;
}

} // namespace

DemoBoardProgram::DemoBoardProgram(const Options& options, Parts parts)
    : capturePath_(options.capturePath),
      parportRoot_(parts.parportRoot.empty() ? "/" : parts.parportRoot)
{
    const Settings::Resolved settings = windowSettings(options);
    const LinkChoice& spec = settings.link;
    systems_.parport = std::move(parts.systemLink);
    systems_.boardSleeper = std::move(parts.boardSleeper);
    systems_.gpio = std::move(parts.gpio);
    systems_.ftdi = std::move(parts.ftdi);
    systems_.spidev = std::move(parts.spidev);
    // The window starts on the settings' port (LPT1 without a settings file): the virtual
    // board sits there.
    link_ = openBoardLink(spec, settings.port, capturePath_, systems_);
    board_ = link_.made.virtualBoard;

    mainWindow_ = std::make_unique<TfrmMainForm>(*link_.link);
    mainWindow_->setBoardLink(*link_.link, spec);
    mainWindow_->setLinkChooser(
        {ParportDirectory(parportRoot_), systems_.gpio, systems_.ftdi, systems_.spidev},
        [this](const LinkChoice& choice) { chooseLink(choice); });
    mainWindow_->setClockPause(settings.pauseMs);
    if (!options.settingsPath.empty())
        mainWindow_->startWithSettings(settings, options.settingsPath);
    if (board_)
        attachVirtualBoard();
    watchCapture();
}

void DemoBoardProgram::watchCapture()
{
    if (VcdCapture* capture = link_.capture.get()) {
        // Told in the middle of a send: the report waits for the send to end, so that no
        // word is held half sent while the box is open.
        QPointer<TfrmMainForm> window = mainWindow_.get();
        capture->setFailureListener([window](const std::string& message) {
            QTimer::singleShot(0, window, [window, message] {
                ErrorReport::show(window, QString::fromStdString(message) +
                                              QStringLiteral(" The capture has stopped; the "
                                                             "board is still being programmed."));
            });
        });
    }
}

void DemoBoardProgram::attachVirtualBoard()
{
    // The board carries the chip the window's list names.
    VirtualBoard* board = board_;
    board->setChip(mainWindow_->synthesizerChip());
    mainWindow_->setChipListener([board](const Chips::ChipRow* row) { board->setChip(row); });
    mainWindow_->setSettingWarningListener(
        [board](const std::optional<std::string>& warning) { board->setSettingWarning(warning); });
    boardWindow_ = new VirtualBoardWindow(*board_, mainWindow_.get());
    boardWindow_->setWindowIcon(mainWindow_->windowIcon());
    mainWindow_->addVirtualBoardEntry(boardWindow_);
}

void DemoBoardProgram::chooseLink(const LinkChoice& choice)
{
    if (link_.capture) {
        // The capture file starts anew on the new link: the old capture is closed first, so
        // that nothing it still writes lands in the new file.
        mainWindow_->setBoardLink(*link_.made.link, mainWindow_->boardLinkChoice());
        link_.capture.reset();
        link_.link = link_.made.link.get();
    }
    OpenedLink opened = openBoardLink(choice, mainWindow_->portAddress(), capturePath_, systems_);
    // The window lets go of the old link and the board's window of its board before they go.
    mainWindow_->setBoardLink(*opened.link, choice);
    if (boardWindow_) {
        mainWindow_->removeVirtualBoardEntry();
        mainWindow_->setChipListener({});
        mainWindow_->setSettingWarningListener({});
        delete boardWindow_.data();
    }
    link_ = std::move(opened);
    board_ = link_.made.virtualBoard;
    if (board_) {
        attachVirtualBoard();
        if (mainWindow_->isVisible()) {
            boardWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
            boardWindow_->show();
            placeSideBySide(*mainWindow_, *boardWindow_);
        }
    }
    watchCapture();
}

DemoBoardProgram::~DemoBoardProgram() = default;

VirtualBoardWindow* DemoBoardProgram::boardWindow() const
{
    return boardWindow_;
}

void DemoBoardProgram::show()
{
    // Qt's raster painting splits each fill of many lines (a group box's frame, a list's
    // background) over threads of the global pool: the board window's first paint started
    // four, each with its stack and its own malloc arena, for fills of a few hundred lines.
    // One helper thread draws the windows' fills; none of the program's own code uses the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    if (boardWindow_) {
        // The main window starts its work when it first becomes active: it takes the
        // activation, not the board's window.
        boardWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
        boardWindow_->show();
    }
    mainWindow_->show();
    if (boardWindow_)
        placeSideBySide(*mainWindow_, *boardWindow_);
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

int reportCommandLine(const OptionsResult& parsed, std::ostream& out, std::ostream& err)
{
    (parsed.exitStatus == 0 ? out : err) << parsed.message;
    return parsed.exitStatus;
}

std::unique_ptr<DemoBoardProgram> startProgram(const Options& options, std::ostream& err,
                                               int& exitStatus, DemoBoardProgram::Parts parts)
{
    try {
        auto program = std::make_unique<DemoBoardProgram>(options, std::move(parts));
        program->show();
        exitStatus = 0;
        return program;
    } catch (const Settings::SettingError& error) {
        err << "demoboard: " << error.what() << '\n';
        exitStatus = error.kind == Settings::SettingError::Kind::Usage ? 2 : 3;
        return nullptr;
    } catch (const std::runtime_error& error) {
        // The capture file can't be created (CaptureError), the link can't be built
        // (PortError), or the settings file can't be read (Settings::SettingsFileError).
        err << "demoboard: " << error.what() << '\n';
        exitStatus = 1;
        return nullptr;
    }
}

std::unique_ptr<DemoBoardProgram> startProgram(const std::vector<std::string>& arguments,
                                               std::ostream& out, std::ostream& err,
                                               int& exitStatus, DemoBoardProgram::Parts parts)
{
    const OptionsResult parsed = parseOptions(arguments);
    if (!parsed.run) {
        exitStatus = reportCommandLine(parsed, out, err);
        return nullptr;
    }
    return startProgram(parsed.options, err, exitStatus, std::move(parts));
}
