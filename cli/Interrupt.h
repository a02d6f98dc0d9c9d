#pragma once

// Ctrl+C, the requests to end that a session or a service manager sends (SIGTERM, SIGHUP), and
// a closed standard output (SIGPIPE), for the runs on the board: while a guard lives, each of
// these signals only raises a flag, which the runs look at between two words, so a word on the
// wires is always finished, the lines are left idle and a capture is closed whole.
namespace Interrupt {

class Guard {
public:
    Guard();  // installs the handler and lowers the flag
    ~Guard(); // puts the previous handlers back
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Whether SIGINT, SIGTERM, SIGHUP or SIGPIPE has come since the guard was made.
bool requested();

// The signal that came first (SIGINT, SIGTERM, SIGHUP or SIGPIPE); 0 when none has.
int signalNumber();

// How the messages name what stopped a run: "Ctrl+C" for SIGINT (and for none, which is how a
// test's stand-in for the flag stops a run), otherwise the signal's name ("SIGTERM"), with what
// it means for SIGPIPE.
const char* causeName(int signal);

// The exit status of a run that a signal cut short: 128 + the signal for SIGTERM, SIGHUP and
// SIGPIPE;
// `ctrlCStatus` for SIGINT (and for none).
int exitStatus(int signal, int ctrlCStatus);

} // namespace Interrupt
