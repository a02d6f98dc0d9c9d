#include "app/fonts.h"
#include "app/mainform.h"
#include "app/program.h"
#include "board/hardware/HardwareLinks.h"
#include "dialogs/errorreport.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    // Qt takes its own options (-platform, -style, ...) out of the arguments; the rest are ours.
    QApplication application(argc, argv);
    registerWindowFonts();
    ErrorReport::setApplicationTitle(QStringLiteral("Corvane Demo Board Programmer"));

    DemoBoardProgram::Parts parts;
    parts.gpio = makeGpiodSystem();
    parts.ftdi = makeLibFtdiSystem();
    int exitStatus = 0;
    const auto program = startProgram(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                      std::cerr, exitStatus, std::move(parts));
    if (!program)
        return exitStatus;
    application.setWindowIcon(program->mainWindow().windowIcon());
    return application.exec();
}
