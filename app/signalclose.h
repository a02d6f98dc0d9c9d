#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT end the window's program as closing it does, never in the middle of a
// word: while a SignalClose lives, the signal only writes its number into a pipe, which the
// event loop reads between two events, so the send or the hop tick on the wires has finished
// its words and left the lines idle. Then the event loop ends with 128 + the signal, and the
// program closes its link and its capture whole as it does on any end.
class SignalClose : public QObject {
    Q_OBJECT

public:
    // When the pipe can't be made, says so on standard error and leaves the signals as they
    // were.
    explicit SignalClose(QObject* parent = nullptr);
    ~SignalClose() override; // puts the previous handlers back
    SignalClose(const SignalClose&) = delete;
    SignalClose& operator=(const SignalClose&) = delete;

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};
