#include "cli/Interrupt.h"

#include <csignal>
#include <iterator>

namespace Interrupt {

namespace {

// SIGPIPE too: a reader of standard output that went away (`| head`) stops a run as the others
// do, between two words, rather than killing the program with a word half on the wires and
// the capture cut.
constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile std::sig_atomic_t flag = 0;
struct sigaction previous[std::size(handled)]{};

void onSignal(int signal)
{
    if (flag == 0)
        flag = signal;
}

} // namespace

Guard::Guard()
{
    flag = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(handled); ++i)
        sigaction(handled[i], &action, &previous[i]);
}

Guard::~Guard()
{
    for (std::size_t i = 0; i < std::size(handled); ++i)
        sigaction(handled[i], &previous[i], nullptr);
}

bool requested()
{
    return flag != 0;
}

int signalNumber()
{
    return flag;
}

const char* causeName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE (the reader of standard output went away)";
    default:
        return "Ctrl+C";
    }
}

int exitStatus(int signal, int ctrlCStatus)
{
    return signal == SIGTERM || signal == SIGHUP || signal == SIGPIPE ? 128 + signal : ctrlCStatus;
}

} // namespace Interrupt
