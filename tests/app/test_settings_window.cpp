// The window and the settings it shares with demoboard-cli: each chip's start values are the
// core's, and `demoboard --settings FILE` starts with the file's chip and fields, sending the
// same words as the command line does for the same file, on the file's link unless the
// command line names another.

#include "app/mainform.h"
#include "app/program.h"
#include "app/programparts.h"
#include "app/windowfixture.h"
#include "chips/ChipFamily.h"
#include "chips/Latches.h"
#include "settings/SettingsFile.h"
#include "support/DecodeWords.h"
#include "support/RecordingLink.h"
#include "support/fakelinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sstream>

namespace {

// Reads the fields back from the widgets, found by object name, into the same struct that the
// settings core fills, so that the two can be compared. The names are those of the form's widgets
// and have to change with them: findChild gives null for a name it doesn't find, and the result is
// used at once.
SynthFields fieldsOf(const TfrmMainForm& form)
{
    const auto edit = [&form](const char* name) {
        return form.findChild<QLineEdit*>(QString::fromLatin1(name))->text().toStdString();
    };
    const auto list = [&form](const char* name) {
        return form.findChild<QComboBox*>(QString::fromLatin1(name));
    };
    SynthFields f;
    f.reference = edit("edtBasicRefFreq");
    f.channel = edit("edtBasicChanFreq");
    f.output = edit("edtBasicOutputFreq");
    // This list's index is itself the field's value; for the other lists it is the text shown.
    f.antiBacklash = list("cboBasicAntiBackSlash")->currentIndex();
    f.currentSetting1 = list("cboBasicCPCurrent1")->currentText().toStdString();
    f.currentSetting2 = list("cboBasicCPCurrent2")->currentText().toStdString();
    f.fastlock = form.findChild<QCheckBox*>("chkBasicFastlock")->isChecked();
    f.fastlockMode = list("cboFastlockMode")->currentText().toStdString();
    f.fastlockCount = edit("edtBasicFastlockCount");
    f.rCounter = edit("edtAdvRefDivision");
    f.prescaler = list("cboAdvPresRatio")->currentText().toStdString();
    f.bCounter = edit("edtAdvTotalDivide");
    f.aCounter = edit("edAdvNumDivide");
    return f;
}

// Puts all thirteen fields into one line of text, so that a single QCOMPARE covers them and a
// failure prints both sets whole.
QString describe(const SynthFields& f)
{
    // Each arg() call fills the lowest-numbered places still open, so the calls must stay in the
    // order of the numbers: the first takes %1 to %3, the next %4, and the last %8 to %13. The
    // fastlock flag prints as 1 or 0.
    return QStringLiteral("ref %1 ch %2 out %3 ab %4 cp %5/%6 fl %7 mode %8 count %9 R %10 P %11 "
                          "B %12 A %13")
        .arg(QString::fromStdString(f.reference), QString::fromStdString(f.channel),
             QString::fromStdString(f.output))
        .arg(f.antiBacklash)
        .arg(QString::fromStdString(f.currentSetting1), QString::fromStdString(f.currentSetting2))
        .arg(f.fastlock)
        .arg(QString::fromStdString(f.fastlockMode), QString::fromStdString(f.fastlockCount),
             QString::fromStdString(f.rCounter), QString::fromStdString(f.prescaler),
             QString::fromStdString(f.bCounter), QString::fromStdString(f.aCounter));
}

// Builds the words straight from resolved settings, with no window or link. Their order counts as
// much as their bits: the tests compare this list with the words in the order they were sent, so
// initialization, reference and N must come in that order.
std::vector<std::string> wordsOf(const Settings::Resolved& resolved)
{
    const Latches l = resolved.row->build(resolved.fields);
    return {l.initLatch, l.referenceLatch, l.nLatch};
}

} // namespace

// The tests start the program through start(), with a recording link for the parallel port and
// fake GPIO lines for the real ones, and set what the window shows and sends against what
// Settings::load makes of the same file. Qt Test uses one object for all the rows, so the members
// below outlive a row, and start() has to renew them.
class TestSettingsWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::ostringstream out;
    std::ostringstream err;
    int status = -1;
    // Null as long as the program hasn't asked for the parallel port's link, so it also tells
    // whether that link was used.
    RecordingLink* systemLink = nullptr;
    // Shared with the program's parts, so that a test can read the line levels after a send.
    std::shared_ptr<FakeGpioSystem> gpio;

    // Starts the program with new parts. When the arguments end it at once the result is null, and
    // status and err say why.
    std::unique_ptr<DemoBoardProgram> start(const QStringList& arguments)
    {
        DemoBoardProgram::Parts parts = recordingParts(systemLink);
        gpio = std::make_shared<FakeGpioSystem>();
        // The one chip in the fake system; the link texts in this class call it gpiochip0.
        gpio->addChip("pinctrl-bcm2711", 58);
        parts.gpio = gpio;
        std::vector<std::string> args;
        for (const QString& argument : arguments)
            args.push_back(argument.toStdString());
        // Empties the text of an earlier row, so that a message found in err comes from this
        // start.
        out.str({});
        err.str({});
        return startProgram(args, out, err, status, parts);
    }

    // Writes the content to a file in the temporary directory and returns its path. The file is
    // closed as the function returns, so the program finds all of it. Opening it for writing cuts
    // off what it held, so rows can use the same name again.
    QString settingsFile(const char* name, const char* content)
    {
        QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

private slots:
    void eachChipStartsWithTheCoresStartValues_data()
    {
        QTest::addColumn<int>("chip");
        QTest::newRow("ADF4110 family") << 0;
        QTest::newRow("LMX2326") << 1;
        QTest::newRow("TRF3270") << 2;
    }

    // The expected values come from the chip's own startFields(), not from numbers written here,
    // so a start value changed in the core needs no change in this test.
    void eachChipStartsWithTheCoresStartValues()
    {
        QFETCH(int, chip);
        WindowFixture window;
        QVERIFY(window.start());
        QVERIFY(window.chooseChip(chip));
        const SynthFields expected = Chips::atListIndex(chip)->startFields();
        QCOMPARE(describe(fieldsOf(window.form)), describe(expected));
    }

    void aSettingsFileStartsTheWindowAsIfTyped_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("port");
        // One row gives an output frequency and the other the R, B and A dividers, so both ways of
        // setting up a chip are covered. The port is written once as a name, LPT2 for 0x278, and
        // once as a number. Both files ask for a pause of 1 ms, which the command line then
        // overrides with 2.
        QTest::newRow("LMX2326 from the frequencies")
            << QByteArray("chip = \"lmx2326\"\noutput = \"761.25\"\nfastlock-count = \"7\"\n"
                          "fastlock-mode = \"4\"\nport = \"LPT2\"\npause-ms = 1\n")
            << 0x278;
        QTest::newRow("ADF4112 from the dividers")
            << QByteArray("chip = \"adf4112\"\nr = 500\nb = 0\na = 0\ncp-current1 = \"2\"\n"
                          "anti-backlash = 2\nfastlock = true\nfastlock-mode = \"2\"\n"
                          "prescaler = \"64\"\nport = \"0x3BC\"\npause-ms = 1\n")
            << 0x3BC;
    }

    void aSettingsFileStartsTheWindowAsIfTyped()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, port);
        const QString file = settingsFile("setup.toml", content.constData());
        // What demoboard-cli makes of the same file, with the pause beside it.
        Settings::Setup pause;
        pause.set(Settings::Key::pauseMs, {"2", "--pause-ms"});
        const Settings::Resolved cli = Settings::load(file.toStdString(), pause);

        const auto program = start({"--settings", file, "--pause-ms", "2"});
        QVERIFY2(program, err.str().c_str());
        TfrmMainForm& form = program->mainWindow();
        // The main window starts when it is activated, so its fields are read only after this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.selectedChip(), cli.row->listIndex);
        QCOMPARE(form.portAddress(), port);
        QCOMPARE(form.clockPause(), 2);
        QCOMPARE(describe(fieldsOf(form)), describe(cli.fields));

        auto* send = form.findChild<QPushButton*>("btnSendLatches");
        // A click on a disabled button does nothing, so this tells a setup that can't be sent from
        // a send that went wrong.
        QVERIFY(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY(systemLink);
        QCOMPARE(decodeWords(systemLink->events(), port), wordsOf(cli));
        // The pauses on the wires have to be the command line's too, not just the value the window
        // holds.
        for (const RecordingLink::Event& e : systemLink->events())
            if (e.kind == RecordingLink::Event::Kind::Pause)
                QCOMPARE(e.milliseconds, 2);
    }

    void theFilesLinkUnlessTheCommandLineNamesAnother_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("used");
        QTest::addColumn<int>("port");
        // The command-line row for GPIO uses this same text, so both GPIO rows can be decoded with
        // one set of lines.
        const QByteArray gpioLink = "gpio:gpiochip0:strobe=17,d0=!27,d5=22";
        QTest::newRow("the file's virtual board, on the file's port")
            << QByteArray("virtual") << QStringList{} << "virtual" << 0x278;
        QTest::newRow("the file's GPIO lines") << gpioLink << QStringList{} << "gpio" << 0x278;
        QTest::newRow("--virtual-board over the file's GPIO lines, on the file's port")
            << gpioLink << QStringList{"--virtual-board"} << "virtual" << 0x278;
        QTest::newRow("--link parport over the file's virtual board")
            << QByteArray("virtual") << QStringList{"--link", "parport"} << "parport" << 0x278;
        QTest::newRow("--link gpio over the file's parallel port")
            << QByteArray("parport") << QStringList{"--link", QString::fromLatin1(gpioLink)}
            << "gpio" << 0x278;
    }

    // The words are worked out from the file alone, because the choice of link may change how they
    // travel but not what they are. The file names LPT2 in each row, so the window must show 0x278
    // even where the link in use is GPIO.
    void theFilesLinkUnlessTheCommandLineNamesAnother()
    {
        QFETCH(QByteArray, link);
        QFETCH(QStringList, extra);
        QFETCH(QString, used);
        QFETCH(int, port);
        const QByteArray content =
            "chip = \"adf4110\"\nlink = \"" + link + "\"\nport = \"LPT2\"\npause-ms = 0\n";
        const QString file = settingsFile("linked.toml", content.constData());
        const std::vector<std::string> expected =
            wordsOf(Settings::load(file.toStdString(), Settings::Setup{}));

        const auto program = start(QStringList{"--settings", file} + extra);
        QVERIFY2(program, err.str().c_str());
        TfrmMainForm& form = program->mainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.portAddress(), port);
        auto* send = form.findChild<QPushButton*>("btnSendLatches");
        QVERIFY(send->isEnabled());
        // A send that fails (no board at the port) reports it in a box: read it and close it.
        QString failure;
        // A message box runs its own event loop inside mouseClick(), which wouldn't return until
        // the box was closed. The timer goes on firing in that inner loop, so it can close the box
        // and keep its text. It has to be started before the click.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&failure] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                failure = box->text();
                box->close();
            }
        });
        closer.start();
        QTest::mouseClick(send, Qt::LeftButton);
        closer.stop();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // These two checks tell the three links apart: a virtual board exists only for "virtual",
        // a system link only for "parport", and with GPIO there is neither.
        QCOMPARE(program->virtualBoard() != nullptr, used == "virtual");
        QCOMPARE(systemLink != nullptr, used == "parport");
        if (used == "virtual") {
            QCOMPARE(program->virtualBoard()->baseAddress(), port);
            QCOMPARE(program->virtualBoard()->words(), expected);
        } else if (used == "parport") {
            QCOMPARE(decodeWords(systemLink->events(), port), expected);
        } else {
            // The row carries just the word "gpio", so the link's text is parsed again here for
            // its lines. It has to match gpioLink in the data.
            const LinkChoice spec = parseLinkChoice("gpio:gpiochip0:strobe=17,d0=!27,d5=22");
            QCOMPARE(decodeLineLevels(gpio->chips.front().sets, spec.lines), expected);
        }
    }

    // An unknown key ends with status 1, a value that can't be used with 3, whether it stands in
    // the file or on the command line, and options that don't go together with 2. The ":2:" is the
    // line of the file at fault. The messages leave out the path before it, which is in a
    // temporary directory.
    void settingsThatCantBeUsedEndTheProgramBeforeAnyWindow_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown key") << QByteArray("chip = \"adf4110\"\nouptut = 3\n")
                                     << QStringList{} << 1 << ":2: unknown key 'ouptut'";
        QTest::newRow("bad value")
            << QByteArray("chip = \"adf4110\"\nprescaler = 12\n") << QStringList{} << 3
            << ":2: key 'prescaler': '12' is not one of";
        QTest::newRow("link that names none")
            << QByteArray("chip = \"adf4110\"\nlink = \"usb\"\n") << QStringList{} << 3
            << ":2: key 'link': 'usb' is not a link: 'usb' is no kind of link. Write parport, "
               "virtual, gpio:CHIP:strobe=N,d0=N,d5=N, ftdi";
        QTest::newRow("pause that isn't a number")
            << QByteArray("chip = \"adf4110\"\n") << QStringList{"--pause-ms", "fast"} << 3
            << "--pause-ms: 'fast' is not a valid integer value";
        // Even a pause of 0 is refused here: what counts is that the option was given, not its
        // length.
        QTest::newRow("pause beside a link that clocks itself")
            << QByteArray("chip = \"adf4113\"\n")
            << QStringList{"--link", "spidev:/dev/spidev0.0", "--pause-ms", "0"} << 2
            << "--pause-ms 0: the link SPI /dev/spidev0.0 at 1 MHz clocks the bits itself, with "
               "no pauses between them; leave --pause-ms out, and set its clock with hz= in the "
               "link";
    }

    void settingsThatCantBeUsedEndTheProgramBeforeAnyWindow()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, extra);
        QFETCH(int, expectedStatus);
        QFETCH(QString, message);
        const QString file = settingsFile("bad.toml", content.constData());
        const auto program = start(QStringList{"--settings", file} + extra);
        QVERIFY(!program);
        QCOMPARE(status, expectedStatus);
        QVERIFY2(QString::fromStdString(err.str()).contains(message), err.str().c_str());
        // The list holds hidden windows as well, so a window that was made but not shown would
        // also fail this.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
