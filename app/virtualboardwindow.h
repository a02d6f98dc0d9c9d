#pragma once

#include <QWidget>

#include <cstddef>
#include <memory>

class VirtualBoard;

namespace Ui {
class VirtualBoardWindow;
}

// The window "Virtual Demo Board": what the virtual board's chip has received and what it
// would make of it. The words received (newest last), the fields of each register the chip
// holds, the frequencies for the board's reference oscillator (a field of this window), the
// warnings of a chip that would not lock or not take the setting, and the timing diagram of
// the last word. It follows the board through the board's word listener.
class VirtualBoardWindow : public QWidget {
    Q_OBJECT
public:
    // The board must outlive the window.
    explicit VirtualBoardWindow(VirtualBoard& board, QWidget* parent = nullptr);
    ~VirtualBoardWindow() override;

    // Shows the board as it is now. A word arriving does this by itself, at once and again
    // when the event loop next runs.
    void refresh();

    double referenceMHz() const;

private:
    void addNewWords();
    void showRegisters();
    void showSynthesis();
    void showLastWord();

    std::unique_ptr<Ui::VirtualBoardWindow> ui;
    VirtualBoard& board_;
    std::size_t wordsShown_ = 0;
    bool refreshPending_ = false;
};
