// The window "Virtual Demo Board" beside the main window: after a send from the main window
// it shows the words, the chip's registers, the frequencies for its reference field, the
// warnings and the timing of the last word.

#include "app/mainform.h"
#include "app/options.h"
#include "app/program.h"
#include "app/virtualboardwindow.h"
#include "app/waveformview.h"
#include "board/ShiftDriver.h"
#include "boardwindowwait.h"
#include "convert/PortIO.h"
#include "sim/RegisterDecode.h"
#include "sim/VirtualBoard.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int adf4110 = 0;

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// The texts of one column of the list of words, top to bottom.
QStringList column(const QTableWidget* list, int index)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->item(row, index)->text();
    return texts;
}

// The value and meaning shown for a field of the register whose line starts with `latch`.
struct Shown {
    QString value;
    QString meaning;
};
std::optional<Shown> fieldShown(const QTreeWidget* tree, const QString& latch, const QString& field)
{
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* reg = tree->topLevelItem(row);
        if (!reg->text(0).startsWith(latch + QLatin1Char(':')))
            continue;
        for (int i = 0; i < reg->childCount(); ++i)
            if (reg->child(i)->text(0) == field)
                return Shown{reg->child(i)->text(2), reg->child(i)->text(3)};
    }
    return std::nullopt;
}

// An ADF4110-family N counter latch: reserved, CP gain, B (13 bits), A (6 bits), control 01.
std::string adfNLatch(int b, int a)
{
    return "000" + PortIO::intToBin(b, 12) + PortIO::intToBin(a, 5) + "01";
}

} // namespace

class TestVirtualBoardWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoBoardProgram> program;
    std::function<void()> atPause; // runs at each pause of the board, in the middle of a send

    VirtualBoard& board() { return *program->virtualBoard(); }
    TfrmMainForm& mainWindow() { return program->mainWindow(); }

    template <typename T = QWidget>
    T* get(const char* name)
    {
        T* control = program->boardWindow()->findChild<T*>(QString::fromLatin1(name));
        if (!control)
            qFatal("no control named %s", name);
        return control;
    }
    QString label(const char* name) { return get<QLabel>(name)->text(); }
    // Waits for the window's update after a send.
    bool caughtUp() { return boardWindowCaughtUp(*program->boardWindow(), board()); }

    QStringList warnings()
    {
        QStringList texts;
        auto* list = get<QListWidget>("lstWarnings");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    // Chooses the ADF4110 family in the main window and sends its latches with the mouse.
    bool sendADF4110Defaults()
    {
        mainWindow().activateWindow();
        if (!QTest::qWaitForWindowActive(&mainWindow()))
            return false;
        mainWindow().findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(adf4110);
        auto* send = mainWindow().findChild<QPushButton*>("btnSendLatches");
        if (!send->isEnabled())
            return false;
        QTest::mouseClick(send, Qt::LeftButton);
        return true;
    }

    void setReference(const QString& keys)
    {
        auto* field = get<QDoubleSpinBox>("spnBoardRefFreq");
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, keys);
    }

private slots:
    void initTestCase()
    {
        // A locale with a decimal comma: the program's numbers use the point all the same.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void init()
    {
        Options options;
        options.virtualBoard = true;
        DemoBoardProgram::Parts parts;
        parts.boardSleeper = [this](int) {
            if (atPause)
                atPause();
        };
        program = std::make_unique<DemoBoardProgram>(options, std::move(parts));
        program->show();
        QVERIFY(program->boardWindow());
        QVERIFY(QTest::qWaitForWindowExposed(program->boardWindow()));
    }

    void cleanup()
    {
        atPause = nullptr;
        program.reset();
    }

    void startsEmptyWithATenMegahertzReference()
    {
        QCOMPARE(program->boardWindow()->windowTitle(), QStringLiteral("Virtual Demo Board"));
        QCOMPARE(get<QDoubleSpinBox>("spnBoardRefFreq")->text(), QStringLiteral("10.000 MHz"));
        QCOMPARE(get<QTableWidget>("tvwWords")->rowCount(), 0);
        QCOMPARE(get<QTreeWidget>("tvwRegisters")->topLevelItemCount(), 0);
        QCOMPARE(label("lblOutputFreq"), QStringLiteral("—"));
        QVERIFY(get<WaveformView>("wavLastWord")->samples().empty());
    }

    void showsTheSendOfTheMainWindow()
    {
        QVERIFY(sendADF4110Defaults());
        QVERIFY(caughtUp());

        // The words, newest last, as the main window logged them.
        auto* words = get<QTableWidget>("tvwWords");
        const QString log =
            mainWindow().findChild<QPlainTextEdit*>("mmoBasicOutput")->toPlainText();
        QCOMPARE(column(words, 1), log.split(QLatin1Char('\n')));
        QCOMPARE(column(words, 0), QStringList({"1", "2", "3"}));
        QStringList hex;
        for (const std::string& word : board().words())
            hex << text(PortIO::binToHex(word));
        QCOMPARE(column(words, 2), hex);
        QCOMPARE(column(words, 3),
                 QStringList({"Initialization latch", "Reference latch", "N counter latch"}));

        // The dividers and frequencies for the 10 MHz reference.
        QCOMPARE(label("lblBoardChip"), QStringLiteral("ADF4110 family"));
        QCOMPARE(label("lblR"), QStringLiteral("200"));
        QCOMPARE(label("lblB"), QStringLiteral("937"));
        QCOMPARE(label("lblA"), QStringLiteral("8"));
        QCOMPARE(label("lblP"), QStringLiteral("16"));
        QCOMPARE(label("lblN"), QStringLiteral("15000"));
        QCOMPARE(label("lblPhaseDetectorFreq"), QStringLiteral("0.050 MHz"));
        QCOMPARE(label("lblOutputFreq"), QStringLiteral("750.000 MHz"));
        QCOMPARE(warnings(), QStringList({"None"}));

        // The registers by their datasheet names, the counters first.
        auto* registers = get<QTreeWidget>("tvwRegisters");
        QCOMPARE(registers->topLevelItemCount(), 3);
        QVERIFY(registers->topLevelItem(0)->text(0).startsWith("Reference latch:  " +
                                                               text(board().words()[1])));
        QCOMPARE(fieldShown(registers, "Reference latch", "R counter")->value,
                 QStringLiteral("200"));
        QCOMPARE(fieldShown(registers, "N counter latch", "B counter")->value,
                 QStringLiteral("937"));
        QCOMPARE(fieldShown(registers, "N counter latch", "A counter")->value, QStringLiteral("8"));
        QCOMPARE(fieldShown(registers, "Initialization latch", "Prescaler")->meaning,
                 QStringLiteral("16/17"));
        QVERIFY(fieldShown(registers, "Initialization latch", "Muxout control"));
        QVERIFY(fieldShown(registers, "Initialization latch", "Current setting 1"));
        QVERIFY(fieldShown(registers, "Reference latch", "Anti-backlash width"));

        // The timing diagram holds the last word's waveform.
        QVERIFY(!get<WaveformView>("wavLastWord")->samples().empty());
        // Whole once the event loop has run: the clock rises again after the latch.
        QTRY_VERIFY(get<WaveformView>("wavLastWord")->samples() == board().lastWaveform());
        QVERIFY2(label("lblLastWord").startsWith("Word 3: 24 bits, hex " + hex.back()),
                 qPrintable(label("lblLastWord")));
    }

    void changingTheReferenceRecomputes_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("phaseDetector");
        QTest::addColumn<QString>("output");
        QTest::newRow("20 MHz doubles both") << "20"
                                             << "0.100 MHz"
                                             << "1500.000 MHz";
        QTest::newRow("decimal point whatever the locale") << "12.8"
                                                           << "0.064 MHz"
                                                           << "960.000 MHz";
    }

    void changingTheReferenceRecomputes()
    {
        QFETCH(QString, keys);
        QFETCH(QString, phaseDetector);
        QFETCH(QString, output);
        QVERIFY(sendADF4110Defaults());
        QVERIFY(caughtUp());
        program->boardWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(program->boardWindow()));
        setReference(keys);

        QCOMPARE(program->boardWindow()->referenceMHz(), keys.toDouble());
        QCOMPARE(label("lblPhaseDetectorFreq"), phaseDetector);
        QCOMPARE(label("lblOutputFreq"), output);
        QCOMPARE(label("lblR"), QStringLiteral("200"));
        QCOMPARE(label("lblN"), QStringLiteral("15000"));
    }

    void showsWhereTheChipWouldNotLock()
    {
        QVERIFY(sendADF4110Defaults());
        // An N counter latch with B = 2 and A = 5, as an update of the frequency would send it.
        ShiftDriver(board(), board().baseAddress()).shiftLatch(adfNLatch(2, 5));
        QVERIFY(caughtUp());
        QCOMPARE(label("lblN"), QStringLiteral("37"));
        QStringList expected;
        for (const std::string& warning : board().synthesis().warnings)
            expected << text(warning);
        QCOMPARE(expected.size(), 3); // B below 3, A above B, N below P² − P
        QCOMPARE(warnings(), expected);

        // A good word clears them.
        ShiftDriver(board(), board().baseAddress()).shiftLatch(adfNLatch(937, 8));
        QVERIFY(caughtUp());
        QCOMPARE(warnings(), QStringList({"None"}));
        QCOMPARE(label("lblOutputFreq"), QStringLiteral("750.000 MHz"));
    }

    void wordsOfOtherLengthsStayRaw()
    {
        QVERIFY(sendADF4110Defaults());
        const std::string wide(39, '1');
        ShiftDriver(board(), board().baseAddress()).shiftLatch(wide + "0");
        QVERIFY(caughtUp());

        auto* words = get<QTableWidget>("tvwWords");
        QCOMPARE(words->rowCount(), 4);
        QCOMPARE(words->item(3, 1)->text(), text(wide + "0"));
        QCOMPARE(words->item(3, 2)->text(), QStringLiteral("FFFFFFFFFE"));
        QCOMPARE(words->item(3, 3)->text(), QStringLiteral("not a register of either chip"));
        // The chip keeps its registers.
        QCOMPARE(get<QTreeWidget>("tvwRegisters")->topLevelItemCount(), 3);
        QCOMPARE(label("lblOutputFreq"), QStringLiteral("750.000 MHz"));
        QVERIFY(label("lblLastWord").startsWith("Word 4: 40 bits, hex FFFFFFFFFE"));
        QTRY_VERIFY(get<WaveformView>("wavLastWord")->samples() == board().lastWaveform());
    }

    // Nothing of the window runs inside a send, so that a send costs what it costs without the
    // window: while a send holds the event loop the window shows what it showed before it, and
    // once the send has returned one update shows all its words. So for every send.
    void showsEachSendOnceItHasReturned()
    {
        QList<int> listed; // at every pause of a send, how many words the window lists
        atPause = [&] { listed << get<QTableWidget>("tvwWords")->rowCount(); };
        for (int sent = 1; sent <= 2; ++sent) {
            listed.clear();
            QVERIFY(sendADF4110Defaults());
            QCOMPARE(listed.size(), 3 * 24 * 2);
            QCOMPARE(listed, QList<int>(listed.size(), 3 * (sent - 1)));
            QVERIFY(caughtUp());
            QCOMPARE(get<QTableWidget>("tvwWords")->rowCount(), 3 * sent);
            QVERIFY2(
                label("lblLastWord").startsWith(QStringLiteral("Word %1: 24 bits").arg(3 * sent)),
                qPrintable(label("lblLastWord")));
            QCOMPARE(label("lblOutputFreq"), QStringLiteral("750.000 MHz"));
        }
        atPause = nullptr;
    }

    // A picture of both windows after a send, for a person to look at: the whole screen on a
    // real display (an X server such as Xvfb, with the windows' frames), or the two windows
    // drawn side by side where there is no screen to grab. It is saved where DEMOBOARD_SCREENSHOT
    // names a file.
    void screenshotOfBothWindowsAfterASend()
    {
        QVERIFY(sendADF4110Defaults());
        QTRY_COMPARE(label("lblOutputFreq"), QStringLiteral("750.000 MHz"));
        QTRY_VERIFY(get<WaveformView>("wavLastWord")->samples() == board().lastWaveform());
        QTest::qWait(100); // let the window system draw what the last events changed

        // Every column of the words shows whole, the register's included.
        auto* words = get<QTableWidget>("tvwWords");
        const QHeaderView* columns = words->horizontalHeader();
        const int registerColumn = columns->count() - 1;
        QCOMPARE(words->item(0, registerColumn)->text(), QStringLiteral("Initialization latch"));
        QVERIFY2(columns->sectionViewportPosition(registerColumn) +
                         columns->sectionSize(registerColumn) <=
                     words->viewport()->width(),
                 qPrintable(QStringLiteral("the register column ends at %1 of %2 px")
                                .arg(columns->sectionViewportPosition(registerColumn) +
                                     columns->sectionSize(registerColumn))
                                .arg(words->viewport()->width())));
        for (int row = 0; row < words->rowCount(); ++row)
            QVERIFY(
                words->fontMetrics().horizontalAdvance(words->item(row, registerColumn)->text()) <
                columns->sectionSize(registerColumn));

        QWidget& main = mainWindow();
        QWidget& boardWindow = *program->boardWindow();
        QImage picture;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            picture = main.screen()->grabWindow(0).toImage();
            const QRect both = main.frameGeometry().united(boardWindow.frameGeometry());
            QVERIFY2(QRect(QPoint(0, 0), picture.size()).contains(both),
                     "the two windows lie off the screen grabbed");
        } else {
            const QImage left = main.grab().toImage();
            const QImage right = boardWindow.grab().toImage();
            picture = QImage(left.width() + right.width(), std::max(left.height(), right.height()),
                             QImage::Format_RGB32);
            picture.fill(Qt::darkGray);
            QPainter painter(&picture);
            painter.drawImage(0, 0, left);
            painter.drawImage(left.width(), 0, right);
        }
        // A picture of one colour means nothing was drawn.
        QVERIFY(!picture.isNull());
        const QRgb corner = picture.pixel(0, 0);
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; y += 7)
            for (int x = 0; x < picture.width() && !drawn; x += 7)
                drawn = picture.pixel(x, y) != corner;
        QVERIFY(drawn);

        const char* name = std::getenv("DEMOBOARD_SCREENSHOT");
        if (!name || !*name)
            return;
        const QString file = QString::fromLocal8Bit(name);
        QVERIFY2(picture.save(file), qPrintable("can't save " + file));
    }
};

QTEST_MAIN(TestVirtualBoardWindow)
#include "test_virtualboard_window.moc"
