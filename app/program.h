#pragma once

#include "app/options.h"
#include "links/LinkFactory.h"
#include "sim/VirtualBoard.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class FtdiSystem;
class SpidevSystem;
class GpioSystem;
class PortLink;
class TfrmMainForm;
class VcdCapture;
class VirtualBoardWindow;

// The program as its command line sets it up: the link to the board (the system's parallel
// ports, a virtual demo board, GPIO lines, an FTDI chip: any row of the link table) and the
// waveform capture around it when asked for (openBoardLink, as in demoboard-cli), the main window on that link, and with the virtual board the board's window beside the
// main window.
class DemoBoardProgram {
public:
    // What tests put in place of the real pieces.
    struct Parts {
        // The link to the system's parallel ports; by default makeSystemPortLink.
        std::function<std::unique_ptr<PortLink>()> systemLink;
        // The virtual board's pauses; by default real ones.
        VirtualBoard::Sleeper boardSleeper;
        // The GPIO character devices and the FTDI library (main passes libgpiod's and
        // libftdi1's); without them --link gpio:... and --link ftdi:... can't be used.
        std::shared_ptr<GpioSystem> gpio;
        std::shared_ptr<FtdiSystem> ftdi;
        // The kernel's SPI devices (main passes spidev's); without it --link spidev:... can't
        // be used.
        std::shared_ptr<SpidevSystem> spidev;
        // The directory tree Board Link... lists the parallel ports from; empty: the
        // system's, "/".
        std::filesystem::path parportRoot;
    };

    // Builds the links and the windows, shows nothing yet. Raises CaptureError when the
    // capture file can't be created, PortError when the link can't be built (a kind this
    // build can't serve), Settings::SettingsFileError or Settings::SettingError when the
    // settings (--settings, --pause-ms, the file's link) can't be used; no window exists then.
    explicit DemoBoardProgram(const Options& options, Parts parts = {});
    ~DemoBoardProgram();
    DemoBoardProgram(const DemoBoardProgram&) = delete;
    DemoBoardProgram& operator=(const DemoBoardProgram&) = delete;

    // Shows the board's window (when there is one) and the main window side by side, the
    // main window active.
    void show();

    TfrmMainForm& mainWindow() { return *mainWindow_; }
    // Null unless the link is the virtual board (--virtual-board, --link virtual).
    VirtualBoard* virtualBoard() { return board_; }
    VirtualBoardWindow* boardWindow() const;
    // Null without --capture.
    VcdCapture* capture() { return link_.capture.get(); }

    // Settings ▸ Board Link...: the program goes on with this link. The window sends through
    // it from now on and shows it; the virtual board's window comes with a virtual link and
    // goes with the link. With --capture the capture file starts anew on the new link. Raises
    // PortError or CaptureError as openBoardLink does, and then the link in use stays (with
    // --capture, without its capture, which was closed first).
    void chooseLink(const LinkChoice& choice);

private:
    // The board's window beside the main window, and the board told the window's chip.
    void attachVirtualBoard();
    // A failure of the capture is reported once the send ends.
    void watchCapture();

    LinkSystems systems_;               // what each link is built on
    std::string capturePath_;           // --capture; empty: none
    std::filesystem::path parportRoot_; // where the parallel ports are listed from
    OpenedLink link_;                   // the link and the capture around it
    VirtualBoard* board_ = nullptr;     // the board behind link_ with the virtual board
    std::unique_ptr<TfrmMainForm> mainWindow_;
    QPointer<VirtualBoardWindow> boardWindow_; // a window of the main window's, deleted with it
};

// Writes the message of a command line that ends the program at once (help, version, usage)
// to `out` for status 0 and to `err` otherwise, and gives the exit status. Needs no Qt
// object: main runs it before the window starts, so that it works with no display.
int reportCommandLine(const OptionsResult& parsed, std::ostream& out, std::ostream& err);

// Builds and shows the program for options that run it; returns nothing when it can't be
// built (the capture file can't be created): then the reason has gone to `err` and
// exitStatus holds 1.
std::unique_ptr<DemoBoardProgram> startProgram(const Options& options, std::ostream& err,
                                               int& exitStatus, DemoBoardProgram::Parts parts = {});

// What the program does with the arguments that follow its name, before the event loop:
// returns the program, built and shown, or nothing when it must end at once. Then the message
// (usage, help, or why the capture file can't be written) has gone to `out` for status 0 and
// to `err` otherwise, and exitStatus holds the status.
std::unique_ptr<DemoBoardProgram> startProgram(const std::vector<std::string>& arguments,
                                               std::ostream& out, std::ostream& err,
                                               int& exitStatus, DemoBoardProgram::Parts parts = {});
