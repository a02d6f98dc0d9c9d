#include "app/signalclose.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::array handled{SIGTERM, SIGINT};

// The pipe from the handler to the event loop: [0] read, [1] written by the handler.
int pipeEnds[2] = {-1, -1};
std::array<struct sigaction, handled.size()> previous{};

void onSignal(int signal)
{
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that will end the program.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

} // namespace

SignalClose::SignalClose(QObject* parent) : QObject(parent)
{
    if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        // The program still works; only a signal ends it where it stands, as it always did.
        std::fprintf(stderr,
                     "demoboard: can't make the pipe that SIGTERM and SIGINT are read from (%s): "
                     "either signal ends the program at once, even in the middle of a word.\n",
                     std::strerror(errno));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalClose::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled.size(); ++i)
        sigaction(handled[i], &action, &previous[i]);
}

SignalClose::~SignalClose()
{
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < handled.size(); ++i)
        sigaction(handled[i], &previous[i], nullptr);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void SignalClose::readSignal()
{
    unsigned char number = 0;
    if (::read(pipeEnds[0], &number, 1) != 1)
        return;
    // Every event loop ends, a dialog's too: the program closes as after its last window.
    QCoreApplication::exit(128 + number);
}
