// What a user trips over with the virtual board's window: getting it back once closed, what
// its caption counts, a list that would grow without end, the word after a port fault, and
// words long enough to make the window follow them.

#include "app/mainform.h"
#include "app/program.h"
#include "app/virtualboardwindow.h"
#include "app/waveformview.h"
#include "board/PortError.h"
#include "boardwindowwait.h"
#include "chips/ChipDrivers.h"
#include "convert/PortIO.h"
#include "links/PortAddressLink.h"
#include "sim/VirtualBoard.h"
#include "support/modal.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// Passes everything on to the board, but fails the write with the given index once.
class FaultyLink : public PortLink {
public:
    explicit FaultyLink(PortLink& target) : target_(target) {}
    int failAt = -1;
    std::uint8_t readByte(std::int32_t address) override { return target_.readByte(address); }
    void writeByte(std::int32_t address, std::uint8_t value) override
    {
        if (writes_++ == failAt)
            throw PortError("The port failed");
        target_.writeByte(address, value);
    }
    void pause(int milliseconds) override { target_.pause(milliseconds); }
    int writes() const { return writes_; }

private:
    PortLink& target_;
    int writes_ = 0;
};

// The texts of one column of the list of words, top to bottom.
QStringList column(const QTableWidget* list, int index)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->item(row, index)->text();
    return texts;
}

QStringList listed(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

class TestVirtualBoardUsability : public QObject {
    Q_OBJECT

    // A board with no pauses, its window, and a way to send words to it.
    struct Board {
        VirtualBoard board{VirtualBoard::defaultBaseAddress, [](int) {}};
        VirtualBoardWindow window{board};

        template <typename T = QWidget>
        T* get(const char* name) const
        {
            T* control = window.findChild<T*>(QString::fromLatin1(name));
            if (!control)
                qFatal("no control named %s", name);
            return control;
        }
    };

private slots:
    // "&Virtual Demo Board" in the Settings menu, above "&Exit", shows the closed window again;
    // without the virtual board there is no such entry.
    void theMenuShowsTheBoardWindowAgain()
    {
        Options options;
        options.virtualBoard = true;
        DemoBoardProgram::Parts parts;
        parts.boardSleeper = [](int) {};
        DemoBoardProgram program(options, std::move(parts));
        program.show();
        QWidget* boardWindow = program.boardWindow();
        QVERIFY(QTest::qWaitForWindowExposed(boardWindow));

        auto* settings = program.mainWindow().findChild<QMenu*>("mnuSettings");
        QStringList entries;
        for (QAction* action : settings->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(entries, QStringList({"Port &Address", "&Virtual Demo Board", "-", "&Exit",
                                       "Register &Fields...", "-", "Board &Link...",
                                       "&Open Settings...", "Save Se&ttings As..."}));

        boardWindow->close();
        QVERIFY(!boardWindow->isVisible());
        program.mainWindow().findChild<QAction*>("mnuVirtualBoard")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(boardWindow));
        QCOMPARE(program.boardWindow(), boardWindow);

        PortAddressLink onTheBoard(*program.virtualBoard());
        TfrmMainForm withoutBoardWindow(onTheBoard);
        QVERIFY(!withoutBoardWindow.findChild<QAction*>("mnuVirtualBoard"));
    }

    // The caption counts the writes and the read that the wires carry.
    void theCaptionCountsWritesAndTheRead_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("counted");
        QTest::newRow("24 bits") << 24 << "76 writes and 1 read";
        QTest::newRow("21 bits") << 21 << "67 writes and 1 read";
    }

    void theCaptionCountsWritesAndTheRead()
    {
        QFETCH(int, bits);
        QFETCH(QString, counted);
        Board b;
        TCUSYNTH(b.board, b.board.baseAddress())
            .sendCustomRegisters({std::string(static_cast<std::size_t>(bits - 2), '0') + "01"});
        QApplication::processEvents();
        const QString caption = b.get<QLabel>("lblLastWord")->text();
        QVERIFY2(caption.contains(". " + counted + " on the port"), qPrintable(caption));
    }

    // The list keeps the last 10 000 words and says how many it dropped; the board's memory of
    // words stays as flat.
    void theListKeepsTheLastWords()
    {
        Board b;
        auto* list = b.get<QTableWidget>("tvwWords");
        TADF4110 driver(b.board, b.board.baseAddress(), {});
        const std::string nLatch = "000000111010100100100001";
        constexpr std::size_t extra = 25;
        for (std::size_t word = 0; word < VirtualBoardWindow::listedWords + extra; ++word)
            driver.sendLatches({}, {}, nLatch);

        QVERIFY(boardWindowCaughtUp(b.window, b.board));
        QCOMPARE(list->rowCount(), int(VirtualBoardWindow::listedWords) + 1);
        QCOMPARE(list->item(0, 0)->text(),
                 QStringLiteral("25 older words are not listed: the list keeps the last 10000."));
        QCOMPARE(list->columnSpan(0, 0), 4);
        QCOMPARE(list->item(1, 0)->text(), QString::number(extra + 1));
        QCOMPARE(list->item(list->rowCount() - 1, 0)->text(),
                 QString::number(VirtualBoardWindow::listedWords + extra));
        QCOMPARE(b.board.words().size(), VirtualBoard::keptWords);
        QCOMPARE(b.board.wordsReceived(), VirtualBoard::keptWords + extra);
        QVERIFY(b.get<QLabel>("lblLastWord")->text().startsWith("Word 10025: 24 bits"));
    }

    // A send that fails in the middle of a word, then one that succeeds: the window shows the
    // words the chip keeps, with the frequency, and a warning of the bits it dropped.
    void afterAMidWordFaultTheRightWordWithAWarning()
    {
        VirtualBoard board(VirtualBoard::defaultBaseAddress, [](int) {});
        FaultyLink link(board);
        PortAddressLink faulty(link);
        TfrmMainForm form(faulty);
        VirtualBoardWindow window(board);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(0);
        auto* send = form.findChild<QPushButton*>("btnSendLatches");

        link.failAt = link.writes() + 40; // in the first word's bits
        QString reported;
        answerNextModalOf<QMessageBox>([&](QMessageBox* box) {
            reported = box->text();
            box->accept();
        });
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE(reported, QStringLiteral("The port failed."));
        QVERIFY(board.words().empty());

        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY(boardWindowCaughtUp(window, board));
        const QStringList log =
            form.findChild<QPlainTextEdit*>("mmoBasicOutput")->toPlainText().split('\n');
        auto* words = window.findChild<QTableWidget*>("tvwWords");
        QCOMPARE(column(words, 1), log);
        QCOMPARE(window.findChild<QLabel*>("lblOutputFreq")->text(), QStringLiteral("750.000 MHz"));
        // The warning was the first word's; the last word came whole.
        QVERIFY(
            !listed(window.findChild<QListWidget*>("lstWarnings")).join(' ').contains("dropped"));

        // The same with the fault in the last word: the next update's word is kept whole.
        link.failAt = link.writes() + 30;
        answerNextModalOf<QMessageBox>([](QMessageBox* box) { box->accept(); });
        form.findChild<QPushButton*>("btnUpdateFrequency")->click();
        link.failAt = -1;
        form.findChild<QPushButton*>("btnUpdateFrequency")->click();
        QVERIFY(boardWindowCaughtUp(window, board));
        QCOMPARE(column(words, 1).back(), log.back());
        QCOMPARE(column(words, 1).size(), 4);
        const QStringList warnings = listed(window.findChild<QListWidget*>("lstWarnings"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.front().contains("kept only the last 24 bits and dropped the 9 bits"),
                 qPrintable(warnings.front()));
        QCOMPARE(window.findChild<QLabel*>("lblOutputFreq")->text(), QStringLiteral("750.000 MHz"));
    }

    // However long a word, the window keeps its width and shows the word's beginning.
    void aLongWordDoesNotWidenTheWindow()
    {
        Board b;
        b.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.window));
        TCUSYNTH driver(b.board, b.board.baseAddress());
        driver.sendCustomRegisters({"000000111010100100100001"});
        QApplication::processEvents();
        const int width = b.window.width();

        const std::string word(8192, '1');
        driver.sendCustomRegisters({word});
        QApplication::processEvents();
        QCOMPARE(b.window.width(), width);
        const QString caption = b.get<QLabel>("lblLastWord")->text();
        QVERIFY2(caption.startsWith("Word 2: 8192 bits, hex FFFFFFFF"), qPrintable(caption));
        QVERIFY(caption.size() < 300);
        QCOMPARE(b.get<WaveformView>("wavLastWord")->samples().size(), 3 * word.size() + 5);
        const QString listedBinary = b.get<QTableWidget>("tvwWords")->item(1, 1)->text();
        QVERIFY(listedBinary.startsWith(QString(100, QLatin1Char('1'))));
        QVERIFY(listedBinary.endsWith("(8192 in all)"));

        // A picture for a person to look at, where DEMOBOARD_SCREENSHOTS names a folder.
        const QString folder = qEnvironmentVariable("DEMOBOARD_SCREENSHOTS");
        if (!folder.isEmpty())
            QVERIFY(b.window.grab().save(folder + "/virtual-board-8192-bit-word.png"));
    }
};

QTEST_MAIN(TestVirtualBoardUsability)
#include "test_virtualboard_usability.moc"
