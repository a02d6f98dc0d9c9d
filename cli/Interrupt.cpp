#include "cli/Interrupt.h"

#include <csignal>

namespace Interrupt {

namespace {

volatile std::sig_atomic_t flag = 0;
struct sigaction previous {};

void onInterrupt(int)
{
    flag = 1;
}

} // namespace

Guard::Guard()
{
    flag = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
}

Guard::~Guard()
{
    sigaction(SIGINT, &previous, nullptr);
}

bool requested()
{
    return flag != 0;
}

} // namespace Interrupt
