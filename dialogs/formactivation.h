#pragma once

#include <QObject>

#include <functional>

class QWidget;
class QWindow;

// Runs a window's activation routine each time the window becomes the program's active
// window: when it is shown, and when the user comes back to it from another window of the
// program. Two things don't count as a new activation:
// - coming back from a window that the watched one opened itself (the error report, a
//   message box): that hands back the same activation when it closes. Running the routine
//   again would undo what the user had chosen before the error, and an error raised by the
//   routine itself would come back each time its report closes;
// - coming back from another program (or from no active window at all, which window
//   systems pass through on the way).
class FormActivation : public QObject {
public:
    FormActivation(QWidget* form, std::function<void()> activate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusWindowChanged(QWindow* window);

    QWidget* form_;
    std::function<void()> activate_;
    bool due_ = false; // the next activation of the form runs the routine
};
