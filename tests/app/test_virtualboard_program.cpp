// How the command line sets up the program: the port link it uses, the virtual board's window,
// the waveform capture, and the command lines that end the program before any window opens.

#include "app/mainform.h"
#include "app/program.h"
#include "app/programparts.h"
#include "app/signalclose.h"
#include "app/virtualboardwindow.h"
#include "app/windowfixture.h"
#include "capture/VcdCapture.h"
#include "capture/VcdReader.h"
#include "chips/LMX2326.h"
#include "convert/PortIO.h"
#include "sim/RegisterDecode.h"
#include "support/DecodeWords.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingLink.h"
#include "support/fakelinks.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <sstream>

namespace {

// Notes every window that is shown while it lives.
class WindowsShown : public QObject {
public:
    // A filter on the application object sees the events of the objects in its thread, so windows
    // needn't be known beforehand.
    WindowsShown() { qApp->installEventFilter(this); }
    ~WindowsShown() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window's Show event also reaches its QWindow, which isn't a widget, so the type check
        // keeps one window from counting twice and makes the cast valid. isWindow() leaves out
        // child widgets. A window that is hidden and shown again counts again.
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ++count;
        // False passes the event on, so the windows behave as they would without the filter.
        return false;
    }
};

} // namespace

// Each test runs init(), may then replace some of the parts, and calls start(), which hands the
// parts to the program. What was sent is read from the virtual board's words or decoded from what
// the recording link or the fake GPIO chip noted.
class TestVirtualBoardProgram : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::ostringstream out;
    std::ostringstream err;
    int status = -1;

    // A member rather than a local of start(), so that a test can put in fake systems or its own
    // sleeper before the program is made.
    DemoBoardProgram::Parts parts;
    RecordingLink* systemLink = nullptr; // the link parts.systemLink made, when it was asked

    // Returns null when the command line ends the program; the exit status is then in status and
    // the text in out or err.
    std::unique_ptr<DemoBoardProgram> start(const QStringList& arguments)
    {
        std::vector<std::string> args;
        for (const QString& argument : arguments)
            args.push_back(argument.toStdString());
        return startProgram(args, out, err, status, parts);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    // Qt Test calls this before each row, not just before each function, so what one row replaced
    // in the parts doesn't reach the next. Tests that expect systemLink to be null rely on it too.
    // The -1 is no status expected here, so a start that sets none can't pass for success.
    void init()
    {
        out.str({});
        err.str({});
        status = -1;
        parts = recordingParts(systemLink);
    }

    // Status 2 goes with a command line that can't be understood, and the usage text follows the
    // message. Status 1 goes with one that is well formed but asks for a file or link that can't
    // be had, and there the message stands alone. Only the help goes to standard output, with
    // status 0.
    void commandLinesThatEndTheProgramAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<bool>("onStandardOutput");
        QTest::addColumn<QString>("message");
        QTest::newRow("help, on standard output")
            << QStringList{"--help"} << 0 << true << "Usage: demoboard [--virtual-board]";
        // The start of a valid option isn't taken as short for it: --virtual doesn't mean
        // --virtual-board.
        QTest::newRow("unknown option") << QStringList{"--virtual"} << 2 << false
                                        << "demoboard: unknown option '--virtual'\nUsage:";
        QTest::newRow("capture without a file name")
            << QStringList{"--virtual-board", "--capture"} << 2 << false
            << "demoboard: --capture needs a file name\nUsage:";
        QTest::newRow("capture file that can't be created, virtual board")
            << QStringList{"--virtual-board", "--capture", path("missing/wires.vcd")} << 1 << false
            << "demoboard: Can't create the waveform capture file '" + path("missing/wires.vcd") +
                   "': No such file or directory.\n";
        QTest::newRow("link that isn't one")
            << QStringList{"--link", "gpio:gpiochip0"} << 2 << false
            << "demoboard: --link: 'gpio:gpiochip0' is not a link: it needs the chip and the "
               "lines. Write it as gpio:CHIP:strobe=N,d0=N,d5=N, for example "
               "gpio:gpiochip0:strobe=17,d0=27,d5=22.\nUsage:";
        // The link is well formed, but this test puts no FTDI system into the parts, so it fails
        // with status 1 and not as a mistake in the command line.
        QTest::newRow("link this build can't serve")
            << QStringList{"--link", "ftdi:strobe=0,d0=1,d5=2"} << 1 << false
            << "demoboard: This program was built without FTDI support.\n";
        QTest::newRow("capture file that can't be created, parallel port")
            << QStringList{"--capture", dir.path()} << 1 << false
            << "demoboard: Can't create the waveform capture file '" + dir.path() +
                   "': Is a directory.\n";
    }

    void commandLinesThatEndTheProgramAtOnce()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, expectedStatus);
        QFETCH(bool, onStandardOutput);
        QFETCH(QString, message);

        // Has to exist before start(), or windows shown while the program is being set up would be
        // missed.
        WindowsShown windows;
        const auto program = start(arguments);
        QVERIFY(!program);
        QCOMPARE(status, expectedStatus);
        // str() returns a copy, and binding it to a const reference keeps that copy alive to the
        // end of the function.
        const std::string& shown = onStandardOutput ? out.str() : err.str();
        const std::string& other = onStandardOutput ? err.str() : out.str();
        QVERIFY2(QString::fromStdString(shown).startsWith(message), shown.c_str());
        QVERIFY2(other.empty(), other.c_str());
        // The count catches a window that was shown and has gone again; the list below it catches
        // one that still exists, even hidden.
        QCOMPARE(windows.count, 0);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void withoutOptionsTheMainWindowDrivesTheParallelPort()
    {
        WindowsShown windows;
        const auto program = start({});
        QVERIFY(program);
        QCOMPARE(status, 0);
        QVERIFY(systemLink);
        QVERIFY(!program->virtualBoard());
        QVERIFY(!program->boardWindow());
        QVERIFY(!program->capture());
        // The main window alone: no window for a board and no message box.
        QCOMPARE(windows.count, 1);

        QVERIFY(sendADF4110Defaults(program->mainWindow()));
        // Without options the window starts at port 0x378, so the writes are decoded for that
        // address.
        QCOMPARE(decodeWords(systemLink->events(), 0x378).size(), std::size_t{3});
    }

    void theVirtualBoardOpensBesideTheMainWindow()
    {
        const auto program = start({"--virtual-board"});
        QVERIFY(program);
        QVERIFY(!systemLink); // the parallel port isn't touched
        VirtualBoardWindow* boardWindow = program->boardWindow();
        QVERIFY(boardWindow);
        QVERIFY(boardWindow->isVisible());
        // The main window takes the activation, which starts it.
        QVERIFY(QTest::qWaitForWindowActive(&program->mainWindow()));
        QCOMPARE(program->mainWindow().windowTitle(),
                 QStringLiteral("Corvane Demo Board Configuration"));
        // Right of the main window's left edge, within the screen.
        const QRect screen = program->mainWindow().screen()->availableGeometry();
        QVERIFY(boardWindow->x() > program->mainWindow().x());
        // frameGeometry() includes the title bar and borders, so the whole window must fit on the
        // screen, not just its contents.
        QVERIFY(screen.contains(boardWindow->frameGeometry()));

        QVERIFY(sendADF4110Defaults(program->mainWindow()));
        QCOMPARE(program->virtualBoard()->words().size(), std::size_t{3});
    }

    // The board carries the chip the list names; the LMX2326's prescaler is its own whatever
    // the list offers, and both the log and the board say what the chip makes instead.
    void theBoardTakesTheChosenChipAndWarnsOfAPrescalerItLacks()
    {
        const auto program = start({"--virtual-board"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(1);
        QCOMPARE(program->virtualBoard()->chip(), &LMX2326::lmx2326);
        auto* prescaler = window.findChild<QComboBox*>("cboAdvPresRatio");
        prescaler->setCurrentText(QStringLiteral("16"));
        // setCurrentText() changes the choice but doesn't emit activated, which Qt keeps for a
        // choice made by the user. It is invoked here so that the window takes the new prescaler
        // as if it had been picked from the list.
        QMetaObject::invokeMethod(prescaler, "activated", Q_ARG(int, prescaler->currentIndex()));
        QTest::mouseClick(window.findChild<QPushButton*>("btnSendLatches"), Qt::LeftButton);

        // The window works out its counters for a prescaler of 16: 16 × 937 + 8 = 15000, and 750
        // MHz / 15000 is a step of 0.05 MHz. The chip divides by 32 instead: 32 × 937 + 8 = 29992,
        // and 29992 × 0.05 MHz = 1499.6 MHz.
        const std::string expected = "The LMX2326's prescaler is 32/33, not 16: with B 937 and A "
                                     "8 it makes 1499.600 MHz, not the 750.000 MHz asked for.";
        // Kept in a variable so that begin() and end() below belong to the same list.
        const auto warnings = program->virtualBoard()->synthesis().warnings;
        QVERIFY(std::find(warnings.begin(), warnings.end(), expected) != warnings.end());
        // The warning must be the last thing in the log, with nothing written after it.
        QVERIFY(window.findChild<QPlainTextEdit*>("mmoBasicOutput")
                    ->toPlainText()
                    .endsWith(QStringLiteral("Warning: ") + QString::fromStdString(expected)));

        // For this entry the board must hold no chip at all rather than keep the LMX2326 from
        // before.
        window.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(3);
        QCOMPARE(program->virtualBoard()->chip(), nullptr);
    }

    // The port address still applies to the virtual board, as it does to the parallel port; the
    // GPIO, FTDI and SPI links have none. The rows also cover both ways of writing the option,
    // "--link X" and "--link=X".
    void theWindowShowsTheLinkAndTheAddressWhereItApplies_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("addressApplies");
        QTest::newRow("parallel port") << QStringList{} << "Board link: parallel port" << true;
        QTest::newRow("virtual board")
            << QStringList{"--virtual-board"} << "Board link: virtual demo board" << true;
        QTest::newRow("GPIO") << QStringList{"--link", "gpio:gpiochip0:strobe=!17,d0=27,d5=22"}
                              << "Board link: GPIO gpiochip0 (strobe !17, d0 27, d5 22)" << false;
        QTest::newRow("FTDI") << QStringList{"--link=ftdi:0403:6014:strobe=0,d0=1,d5=2"}
                              << "Board link: FTDI 0403:6014 (strobe 0, d0 1, d5 2)" << false;
        // The clock is given in Hz and shown in kHz, 2500000 as 2500, and "cs=!" is spelled out as
        // active low.
        QTest::newRow("SPI, with its clock")
            << QStringList{"--link", "spidev:/dev/spidev1.0:hz=2500000:cs=!"}
            << "Board link: SPI /dev/spidev1.0 at 2500 kHz, chip select active low" << false;
    }

    void theWindowShowsTheLinkAndTheAddressWhereItApplies()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, shown);
        QFETCH(bool, addressApplies);
        // Fakes for all three systems go in before start(), so that a row can name any of these
        // links without the hardware.
        parts.gpio = std::make_shared<FakeGpioSystem>();
        parts.ftdi = std::make_shared<FakeFtdiSystem>();
        parts.spidev = std::make_shared<FakeSpidevSystem>();

        const auto program = start(arguments);
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* bar = window.findChild<QMenuBar*>("mmuMainMenu");
        // The link's text sits in the corner of the menu bar. The cast gives null if there is no
        // widget there or it isn't a label.
        auto* label = qobject_cast<QLabel*>(bar->cornerWidget(Qt::TopRightCorner));
        QVERIFY(label);
        QCOMPARE(label->text(), shown);
        QVERIFY(label->isVisible());
        auto* portAddress = window.findChild<QAction*>("mnuPortToUse");
        QCOMPARE(portAddress->text(), QStringLiteral("Port &Address"));
        QCOMPARE(portAddress->isEnabled(), addressApplies);
        // An action with no tooltip of its own returns its text without the "&", so the plain
        // "Port Address" shows that none was set. Otherwise the tooltip must name the link just as
        // the label does, so the expected text is cut from the row's own, after "Board link: ".
        if (addressApplies)
            QCOMPARE(portAddress->toolTip(), QStringLiteral("Port Address")); // Qt's default
        else
            QCOMPARE(portAddress->toolTip(),
                     "The port address doesn't apply: the board is linked through " +
                         shown.mid(QStringLiteral("Board link: ").size()) +
                         ", not a parallel port.");
    }

    // After a send the board link's text says what MUXOUT reads, on a link that reads it.
    void theLinkTextShowsTheLockAfterASend_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("shown");
        // The ADF4110's input ends at 550 MHz: the window's 750 MHz can't lock.
        QTest::newRow("virtual, out of range")
            << QStringList{"--virtual-board"} << 0 << "Board link: virtual demo board · not locked";
        QTest::newRow("virtual, TRF3270 locked")
            << QStringList{"--virtual-board"} << 2 << "Board link: virtual demo board · locked";
        // The parallel port link reads no MUXOUT, so its text must stay as it was, with nothing
        // about a lock.
        QTest::newRow("no MUXOUT input") << QStringList{} << 0 << "Board link: parallel port";
    }

    void theLinkTextShowsTheLockAfterASend()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, chip);
        QFETCH(QString, shown);
        const auto program = start(arguments);
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* label = qobject_cast<QLabel*>(
            window.findChild<QMenuBar*>("mmuMainMenu")->cornerWidget(Qt::TopRightCorner));
        QVERIFY(label);
        // Taken before the send, because the longer text widens the corner label and could push
        // the menus aside.
        const QPoint menuAt =
            window.findChild<QMenuBar*>("mmuMainMenu")
                ->actionGeometry(window.findChild<QMenuBar*>("mmuMainMenu")->actions().front())
                .topLeft();
        window.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(chip);
        QTest::mouseClick(window.findChild<QPushButton*>("btnSendLatches"), Qt::LeftButton);
        QCOMPARE(label->text(), shown);
        // Whole, within the menu bar: not cut at the width of the text before the send.
        QVERIFY(label->width() >= label->sizeHint().width());
        // right() is the last column inside the label, x + width - 1, so it has to be less than
        // the menu bar's width for the label to fit.
        QVERIFY(label->geometry().right() < label->parentWidget()->width());
        QCOMPARE(window.findChild<QMenuBar*>("mmuMainMenu")
                     ->actionGeometry(window.findChild<QMenuBar*>("mmuMainMenu")->actions().front())
                     .topLeft(),
                 menuAt); // the menus stay where they were
    }

    void aGpioLinkCarriesTheWindowsSendToTheLines()
    {
        auto gpio = std::make_shared<FakeGpioSystem>();
        FakeGpioChipState& chip = gpio->addChip("pinctrl-bcm2711", 58);
        parts.gpio = gpio;
        const std::string text = "gpio:pinctrl-bcm2711:strobe=17,d0=27,d5=22";

        const auto program = start({"--link", QString::fromStdString(text)});
        QVERIFY(program);
        QVERIFY(!systemLink); // the parallel port isn't touched
        // Starting the program doesn't open the chip yet; the lines are requested later, for the
        // send.
        QCOMPARE(chip.opens, 0);
        QVERIFY(sendADF4110Defaults(program->mainWindow()));

        QCOMPARE(chip.requestedConsumer, std::string("demoboard"));
        // The last word shows the counters: in 23A921, bits 8 to 20 are 3A9, which is B = 937, and
        // bits 2 to 7 are 8, which is A. In 000320 the bits above the lowest two give R = 200.
        // Each word's first hex digit is below 8, so the 24 bits of six digits fit into 23 without
        // loss.
        QCOMPARE(decodeLineLevels(chip.sets, parseLinkChoice(text).lines),
                 (std::vector<std::string>{PortIO::hexToBin("5FF893", 23),
                                           PortIO::hexToBin("000320", 23),
                                           PortIO::hexToBin("23A921", 23)}));
    }

    void theCaptureRecordsWhatTheBoardReceives()
    {
        const QString file = path("send.vcd");
        {
            // The program lives only in this block: its end closes the capture, and only then is
            // the file read.
            const auto program = start({"--virtual-board", "--capture", file});
            QVERIFY(program);
            QVERIFY(program->capture());
            QVERIFY(sendADF4110Defaults(program->mainWindow()));
            QCOMPARE(program->virtualBoard()->words().size(), std::size_t{3});
        }
        QFile vcd(file);
        QVERIFY(vcd.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = vcd.readAll().split('\n');
        // count() compares whole lines, so changes of the other signals aren't counted.
        QCOMPARE(lines.count("1#"), 3);     // le rises once for each word
        QCOMPARE(lines.count("0#"), 1 + 3); // its initial value, and each word's latch
    }

    // SIGTERM or SIGINT in the middle of a word of a send: the send finishes, then the event
    // loop ends with 128 + the signal, and the program closes with the lines idle and its
    // capture whole.
    void aSignalClosesTheProgramAfterTheSendOnTheWires_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void aSignalClosesTheProgramAfterTheSendOnTheWires()
    {
        QFETCH(int, signal);
        const QString file = path("signal.vcd");
        std::size_t pauses = 0;
        // The virtual board's pauses call this instead of waiting, which gives the test a fixed
        // point inside a word. raise() runs the handler before it returns, so the signal really
        // arrives with the send half done. The lambda refers to locals of this test; init()
        // replaces it before another program starts.
        parts.boardSleeper = [&](int) {
            if (++pauses == 60) // in the second word
                std::raise(signal);
        };
        struct sigaction before {};
        // With null for the new action, sigaction() only reads the present one. It is compared
        // again at the end.
        sigaction(signal, nullptr, &before); // Qt Test's own handler
        int ended = -1;
        std::vector<std::string> received;
        {
            auto program = start({"--virtual-board", "--capture", file});
            QVERIFY(program);
            program->mainWindow().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&program->mainWindow()));
            // Made after the program and so destroyed before it, when the block ends.
            const SignalClose closeOnSignal;
            // Queued so that the send runs inside exec(). The loop can't end before this call
            // returns, which is why a signal in the second word still lets the third go out.
            QTimer::singleShot(0, [&] { QVERIFY(sendADF4110Defaults(program->mainWindow())); });
            // Ends the loop with -1, which the check of the result below reports as a failure.
            QTimer::singleShot(10'000, [] { QCoreApplication::exit(-1); }); // should it hang
            ended = QCoreApplication::exec();
            // Copied while the program still exists; the board goes with it at the end of the
            // block.
            received = program->virtualBoard()->words();
        }
        // 143 for SIGTERM, which is 15, and 130 for SIGINT, which is 2.
        QCOMPARE(ended, 128 + signal);
        QCOMPARE(received.size(), std::size_t{3});
        // The capture is whole, with the three words and the framing line low at its end.
        std::vector<std::string> captured;
        for (const auto& word : VcdReader::readCapture(file.toStdString()))
            captured.push_back(word.bits);
        // Reading the words back from the file and comparing them with the board's shows that
        // closing on a signal lost nothing from the capture.
        QCOMPARE(captured, received);
        // The handlers went with it.
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        QVERIFY(now.sa_handler == before.sa_handler);
    }

    void aCaptureThatFailsLaterIsReportedOnceAfterTheSend()
    {
        const QString file = path("full.vcd");
        bool boxDuringSend = false;
        // Looks for an open box at each pause of the send: a box in the middle of a word would
        // stop the wires until someone closed it.
        parts.boardSleeper = [&](int) {
            boxDuringSend |= QApplication::activeModalWidget() != nullptr;
        };
        const auto program = start({"--virtual-board", "--capture", file});
        QVERIFY(program);
        MessageBoxes boxes;
        {
            // Room for a few changes after the header: the file fills up in the first word.
            const FileSizeLimit limit(static_cast<rlim_t>(QFileInfo(file).size() + 100));
            // The size limit holds for the whole process, so it is kept to this one send and
            // lifted at the end of the block.
            QVERIFY(sendADF4110Defaults(program->mainWindow()));
        }
        QVERIFY(!boxDuringSend);
        // The port goes on working: every word reached the board.
        QCOMPARE(program->virtualBoard()->words().size(), std::size_t{3});
        // The box comes from the event loop after the send has returned, so the check is repeated
        // until it has appeared or the time is up.
        QTRY_COMPARE(boxes.shown.size(), std::size_t{1});
        QCOMPARE(boxes.shown.front().icon, QMessageBox::Critical);
        QCOMPARE(boxes.shown.front().text,
                 "Can't write the waveform capture file '" + file +
                     "': File too large. The capture has stopped; the board is still being "
                     "programmed.");

        // A second send, now without the limit, must reach the board and bring no new report.
        QVERIFY(sendADF4110Defaults(program->mainWindow()));
        // Runs the event loop for a moment, so that a second box would have time to appear before
        // the count is checked.
        QTest::qWait(50);
        QCOMPARE(boxes.shown.size(), std::size_t{1});
        // The board keeps the words of both sends, three each.
        QCOMPARE(program->virtualBoard()->words().size(), std::size_t{6});
    }
};

QTEST_MAIN(TestVirtualBoardProgram)
#include "test_virtualboard_program.moc"
