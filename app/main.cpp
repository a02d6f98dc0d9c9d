#include "app/fonts.h"
#include "app/mainform.h"
#include "app/options.h"
#include "app/program.h"
#include "app/qtoptions.h"
#include "app/signalclose.h"
#include "dialogs/errorreport.h"
#include "links/hardware/HardwareLinks.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[])
{
    // The command line is read before any Qt GUI object exists, so that --help, --version and
    // a usage error work with no display. Qt's own options (-platform, -display, ...) stay in
    // argv for QApplication, which takes them out.
    const OptionsResult parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.run)
        return reportCommandLine(parsed, std::cout, std::cerr);
    const std::string noDisplay =
        noDisplayReason(std::vector<std::string>(argv + 1, argv + argc),
                        [](const char* name) -> const char* { return std::getenv(name); });
    if (!noDisplay.empty()) {
        std::cerr << "demoboard: " << noDisplay << '\n';
        return 1;
    }

    QApplication application(argc, argv);
    // The desktop entry and the AppStream metainfo carry this id: the desktop shows the
    // window under the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(DEMOBOARD_APP_ID));
    registerWindowFonts();
    ErrorReport::setApplicationTitle(QStringLiteral("Corvane Demo Board Programmer"));

    DemoBoardProgram::Parts parts;
    parts.gpio = makeGpiodSystem();
    parts.ftdi = makeLibFtdiSystem();
    parts.spidev = makeKernelSpidevSystem();
    int exitStatus = 0;
    const auto program = startProgram(parsed.options, std::cerr, exitStatus, std::move(parts));
    if (!program)
        return exitStatus;
    application.setWindowIcon(program->mainWindow().windowIcon());
    // SIGTERM and SIGINT end the event loop between two events, with 128 + the signal; the
    // program then closes its link and its capture as after its last window.
    const SignalClose closeOnSignal;
    return application.exec();
}
