// demoboard-cli: the command-line front end. Everything but the process's own streams and
// terminal lives in the library, which the tests run in-process.

#include "cli/Cli.h"
#include "links/hardware/HardwareLinks.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

int main(int argc, char* argv[])
{
    Cli::Parts parts;
    parts.errIsTerminal = isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        parts.terminalColumns = size.ws_col;
    parts.gpio = makeGpiodSystem();
    parts.ftdi = makeLibFtdiSystem();
    parts.spidev = makeKernelSpidevSystem();
    return Cli::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                    std::move(parts));
}
