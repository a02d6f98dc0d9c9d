#pragma once

#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QHeaderView;
class QTreeWidgetItem;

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
    // The list keeps the last this many words; older ones are dropped, and the list says so.
    static constexpr std::size_t listedWords = 10'000;

    // The board must outlive the window.
    explicit VirtualBoardWindow(VirtualBoard& board, QWidget* parent = nullptr);
    ~VirtualBoardWindow() override;

    // Shows the board's registers, frequencies and last word as they are now. Words arriving
    // do this by themselves, together, once the send that brought them has returned to the
    // event loop, so that a send costs with this window what it costs without: a row is added
    // for each new word, only a register that changed is shown anew, and Qt draws only what
    // changed.
    void refresh();

    double referenceMHz() const;

private:
    void addWord(const std::string& word);
    // Widens a column of a list to a text it must show whole, indented by `indent`; never
    // narrows it.
    static void fitColumn(QHeaderView* header, int column, const QString& shown, int indent = 0);
    // Lists the words that came since the last time, then refresh().
    void showReceived();
    void fitWordsPane();
    void showRegisters();
    void showSynthesis();
    void showLastWord();

    std::unique_ptr<Ui::VirtualBoardWindow> ui;
    VirtualBoard& board_;
    QIcon warningIcon_; // null until the first warning
    std::size_t wordsReceived_ = 0;
    bool droppedNoted_ = false; // the list's first row says that older words were dropped
    // What the register tree shows, reference, N counter and function latch: the item and the
    // word it was built from.
    std::array<QTreeWidgetItem*, 3> registerItems_{};
    std::array<std::string, 3> registerWords_;
    std::vector<std::string> warningsShown_;
    bool warningsListed_ = false;
    QTimer updateTimer_; // the update after the words, started by the board's listeners
};
