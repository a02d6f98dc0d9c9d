#pragma once

// Ctrl+C, and the requests to end that a session or a service manager sends (SIGTERM, SIGHUP),
// for the runs on the board: while a guard lives, each of these signals only raises a flag,
// which the runs look at between two words, so a word on the wires is always finished, the
// lines are left idle and a capture is closed whole.
namespace Interrupt {

class Guard {
public:
    Guard();  // installs the handler and lowers the flag
    ~Guard(); // puts the previous handlers back
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Whether SIGINT, SIGTERM or SIGHUP has come since the guard was made.
bool requested();

// The signal that came first (SIGINT, SIGTERM or SIGHUP); 0 when none has.
int signalNumber();

// How the messages name what stopped a run: "Ctrl+C" for SIGINT (and for none, which is how a
// test's stand-in for the flag stops a run), otherwise the signal's name ("SIGTERM").
const char* causeName(int signal);

// The exit status of a run that a signal cut short: 128 + the signal for SIGTERM and SIGHUP;
// `ctrlCStatus` for SIGINT (and for none).
int exitStatus(int signal, int ctrlCStatus);

} // namespace Interrupt
