#pragma once

#include <QIcon>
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

    // Shows the board as it is now. A word arriving does this by itself, once, at the cost of
    // that word alone: a row is added, only a register that changed is shown anew, and only
    // what changed is drawn again, at once, since a send holds the event loop.
    void refresh();

    double referenceMHz() const;

private:
    void addWord(const std::string& word);
    // Widens a column of a list to a text it must show whole, indented by `indent`; never
    // narrows it.
    static void fitColumn(QHeaderView* header, int column, const QString& text, int indent = 0);
    void showRegisters();
    void showSynthesis();
    void showLastWord();
    void drawChanges();

    std::unique_ptr<Ui::VirtualBoardWindow> ui;
    VirtualBoard& board_;
    const QIcon warningIcon_;
    std::size_t wordsReceived_ = 0;
    bool droppedNoted_ = false; // the list's first row says that older words were dropped
    // What the register tree shows, reference, N counter and function latch: the item and the
    // word it was built from.
    std::array<QTreeWidgetItem*, 3> registerItems_{};
    std::array<std::string, 3> registerWords_;
    std::vector<std::string> warningsShown_;
    bool warningsListed_ = false;
    bool lastWordPending_ = false;
};
