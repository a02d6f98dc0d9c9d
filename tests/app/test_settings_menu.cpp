// Settings ▸ Open Settings... and Save Settings As...: a file opened in the window sends the
// words demoboard-cli makes of it, a file saved from the window gives demoboard-cli the words
// the window sends, and the title bar names the file, marked while the window's values differ
// from it.

#include "app/mainform.h"
#include "app/program.h"
#include "app/programparts.h"
#include "app/windowfixture.h"
#include "chips/ChipTable.h"
#include "chips/RegisterLatch.h"
#include "cli/Cli.h"
#include "convert/PortIO.h"
#include "settings/SettingsFile.h"
#include "sim/VirtualBoard.h"
#include "support/DecodeWords.h"
#include "support/RecordingLink.h"
#include "support/modal.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

const QString caption = QStringLiteral("Corvane Demo Board Configuration");

// What `demoboard-cli words --settings FILE --format hex` prints, as numbers in sending order.
std::vector<std::int64_t> cliWords(const std::string& file)
{
    std::ostringstream out, err;
    const int status = Cli::run({"words", "--settings", file, "--format", "hex"}, out, err);
    if (status != 0)
        return {-status};
    std::vector<std::int64_t> words;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("0x"))
            words.push_back(std::stoll(line.substr(2, line.find(' ') - 2), nullptr, 16));
    return words;
}

std::vector<std::int64_t> sentWords(const RecordingLink& link, std::int32_t port)
{
    std::vector<std::int64_t> words;
    for (const std::string& bits : decodeWords(link.events(), port))
        words.push_back(PortIO::binToInt(bits));
    return words;
}

QString nameOf(const Chips::ChipRow* chip)
{
    return QString::fromUtf8(chip->name.data(), static_cast<qsizetype>(chip->name.size()));
}

void write(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString()) << text;
}

} // namespace

class TestSettingsMenu : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::ostringstream out;
    std::ostringstream err;
    int status = -1;
    DemoBoardProgram::Parts parts;
    RecordingLink* systemLink = nullptr;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    std::unique_ptr<DemoBoardProgram> start(const std::vector<std::string>& arguments = {})
    {
        auto program = startProgram(arguments, out, err, status, parts);
        if (program && !QTest::qWaitForWindowActive(&program->mainWindow()))
            return nullptr;
        return program;
    }

    void send(TfrmMainForm& window)
    {
        systemLink->clear();
        QTest::mouseClick(window.findChild<QPushButton*>("btnSendLatches"), Qt::LeftButton);
    }

    // Settings ▸ Save Settings As..., the file dialog answered with `file` typed into its name
    // field (selectFile leaves the field alone while it has the focus).
    static void saveThroughTheMenu(TfrmMainForm& window, const QString& file)
    {
        answerNextModalOf<QFileDialog>([file](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        window.findChild<QAction*>("mnuSaveSettings")->trigger();
    }

private slots:
    void init()
    {
        status = -1;
        parts = recordingParts(systemLink);
    }

    void theMenuHasTheNewEntriesAfterItsOwn()
    {
        const auto program = start();
        QVERIFY(program);
        for (const char* name : {"mnuBoardLink", "mnuOpenSettings", "mnuSaveSettings"}) {
            auto* entry = program->mainWindow().findChild<QAction*>(QString::fromLatin1(name));
            QVERIFY2(entry && entry->isEnabled(), name);
        }
    }

    // Each file opened sends what demoboard-cli makes of it; saved again from the window, the
    // new file gives demoboard-cli the same words.
    void anOpenedFileSendsTheCommandLinesWords_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("an ADF4113 by its frequencies")
            << "chip = \"adf4113\"\nref = \"10\"\nchannel = \"200\"\noutput = \"2401.2\"\n";
        QTest::newRow("an ADF4111 with its currents, fastlock and a port")
            << "chip = \"adf4111\"\noutput = \"1100.4\"\ncp-current1 = 3\ncp-current2 = 6\n"
               "fastlock = true\nfastlock-mode = \"1\"\nanti-backlash = 2\nport = \"LPT2\"\n";
        QTest::newRow("an LMX2326 from its dividers")
            << "chip = \"lmx2326\"\nr = 10\nb = 200\na = 7\n";
        QTest::newRow("an ADF4113 from its dividers, A above P")
            << "chip = \"adf4113\"\nprescaler = \"8\"\nr = 10\nb = 100\na = 40\n";
        QTest::newRow("an LMX2326 from dividers whose output has more than three decimals")
            << "chip = \"lmx2326\"\nchannel = \"6.25\"\nr = 1600\nb = 3000\na = 1\n";
        QTest::newRow("register fields set by name")
            << "chip = \"adf4113\"\noutput = \"2401.2\"\n\n[fields]\n\"muxout control\" = "
               "\"N divider output\"\n\"Power down 2\" = 1\n\"CP three-state\" = 1\n";
        QTest::newRow("a prescaler and a channel that isn't the default")
            << "chip = \"adf4112\"\nprescaler = \"16\"\nchannel = \"25\"\noutput = \"900.05\"\n";
    }

    void anOpenedFileSendsTheCommandLinesWords()
    {
        QFETCH(QString, file);
        const QString opened = path("opened.toml");
        write(opened, file.toStdString());
        const std::vector<std::int64_t> expected = cliWords(opened.toStdString());
        QCOMPARE(expected.size(), std::size_t{3});

        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        window.openSettingsFile(opened.toStdString());
        send(window);
        QCOMPARE(sentWords(*systemLink, window.portAddress()), expected);

        const QString saved = path("saved.toml");
        window.saveSettingsFile(saved.toStdString());
        QCOMPARE(cliWords(saved.toStdString()), expected);
        QCOMPARE(window.windowTitle(), caption + " - saved.toml");
    }

    // The file's link is chosen with it; a file that names none leaves the link as it is.
    void anOpenedFileBringsItsLink()
    {
        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        const QString noLink = path("nolink.toml");
        write(noLink, "chip = \"adf4113\"\n");
        window.openSettingsFile(noLink.toStdString());
        QVERIFY(!program->virtualBoard());

        const QString virtualLink = path("virtual.toml");
        write(virtualLink, "chip = \"adf4113\"\noutput = \"2401.2\"\nlink = \"virtual\"\n");
        window.openSettingsFile(virtualLink.toStdString());
        QVERIFY(program->virtualBoard());
        QVERIFY(program->boardWindow());
        QTest::mouseClick(window.findChild<QPushButton*>("btnSendLatches"), Qt::LeftButton);
        std::vector<std::int64_t> received;
        for (const std::string& bits : program->virtualBoard()->words())
            received.push_back(PortIO::binToInt(bits));
        QCOMPARE(received, cliWords(virtualLink.toStdString()));
    }

    // A key the file leaves out keeps the window's value, as a file under the command line's
    // options does: the pause given at start, the port and the link chosen since.
    void aKeyTheFileLeavesOutKeepsTheWindowsValue_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("virtualBoard");
        QTest::newRow("a chip alone") << "chip = \"adf4113\"\n" << 3 << lpt2Address << true;
        QTest::newRow("the pause alone") << "pause-ms = 0\n" << 0 << lpt2Address << true;
        QTest::newRow("the port and the link") << "port = \"LPT1\"\nlink = \"parport\"\n"
                                               << 3 << lpt1Address << false;
    }

    void aKeyTheFileLeavesOutKeepsTheWindowsValue()
    {
        QFETCH(QString, file);
        QFETCH(int, pause);
        QFETCH(int, port);
        QFETCH(bool, virtualBoard);
        const auto program = start({"--virtual-board", "--pause-ms", "3"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        window.setPrinterPorts(lpt2Address);
        const QString opened = path("partial.toml");
        write(opened, file.toStdString());
        window.openSettingsFile(opened.toStdString());
        QCOMPARE(window.clockPause(), pause);
        QCOMPARE(window.portAddress(), port);
        QCOMPARE(program->virtualBoard() != nullptr, virtualBoard);
        QCOMPARE(window.windowTitle(), caption + " - partial.toml");
    }

    // Save Settings As... on each page: the file holds the synthesizer's set-up, or only the
    // link, the port and the pause; on the Custom page a box says that its words aren't kept.
    void whatTheSaveKeepsOfEachPage_data()
    {
        QTest::addColumn<int>("chip"); // the list's index; -1 for none chosen
        QTest::addColumn<QString>("chipKey");
        QTest::addColumn<bool>("box");
        QTest::newRow("no chip chosen") << -1 << "" << false;
        QTest::newRow("the ADF4110 family") << 0 << "adf4110" << false;
        QTest::newRow("the LMX2326") << Chips::find("lmx2326")->listIndex << "lmx2326" << false;
        QTest::newRow("the Custom page with a word")
            << Chips::find("custom")->listIndex << "" << true;
    }

    void whatTheSaveKeepsOfEachPage()
    {
        QFETCH(int, chip);
        QFETCH(QString, chipKey);
        QFETCH(bool, box);
        const auto program = start({"--pause-ms", "0"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        if (chip >= 0)
            window.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(chip);
        if (chip == Chips::find("custom")->listIndex) {
            QTest::mouseClick(window.findChild<QWidget*>("SpeedButton2"), Qt::LeftButton);
            auto* binary = window.findChild<QWidget*>("sbxCustomRegistersContents")
                               ->findChildren<QLineEdit*>()
                               .first();
            binary->setText(QStringLiteral("1011"));
        }

        const QString saved = path("page.toml");
        QFile::remove(saved); // the dialog would ask whether to replace it
        QString said;
        answerNextModalOf<QMessageBox>(
            [&said](QMessageBox* shown) {
                said = shown->text();
                shown->accept();
            },
            box ? 5000 : 300);
        saveThroughTheMenu(window, saved);
        if (!box)
            QTest::qWait(400); // the box would have been shown by now

        const Settings::Setup file = Settings::readSettingsFile(saved.toStdString());
        const Settings::Value* chipValue = file.find(Settings::Key::chip);
        QCOMPARE(chipValue ? QString::fromStdString(chipValue->text) : QString(), chipKey);
        for (const std::string_view key :
             {Settings::Key::link, Settings::Key::port, Settings::Key::pauseMs})
            QVERIFY2(file.find(key), key.data());
        QCOMPARE(window.windowTitle(), caption + " - page.toml");
        QCOMPARE(said, box ? "'" + saved +
                                 "' keeps the link, the port and the pause. The Custom page's "
                                 "register words are not kept in a settings file: opening it "
                                 "leaves the Custom page as it is."
                           : QString());
    }

    // Save Settings As... takes the field being typed as leaving it would: the file gives the
    // words the window then sends.
    void theSaveTakesTheFieldBeingTyped()
    {
        const auto program = start({"--pause-ms", "0"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        window.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(0);
        auto* output = window.findChild<QLineEdit*>("edtBasicOutputFreq");
        output->setFocus();
        output->selectAll();
        QTest::keyClicks(output, "812.35");

        const QString saved = path("typed.toml");
        QFile::remove(saved);
        saveThroughTheMenu(window, saved);
        const Settings::Setup file = Settings::readSettingsFile(saved.toStdString());
        QVERIFY(file.find(Settings::Key::output));
        QCOMPARE(file.find(Settings::Key::output)->text, std::string("812.35"));
        send(window);
        QCOMPARE(sentWords(*systemLink, window.portAddress()), cliWords(saved.toStdString()));
    }

    // The two-frequency toggle keeps the chip list locked while it is on: a file that names a
    // chip is refused then, and changes nothing; one of the link, the port or the pause alone
    // is taken.
    void whileTheToggleIsOnAFileWithAChipIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a chip") << "chip = \"lmx2326\"\noutput = \"761.25\"\n" << true;
        QTest::newRow("the pause alone") << "pause-ms = 1\n" << false;
    }

    void whileTheToggleIsOnAFileWithAChipIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(bool, refused);
        const auto program = start({"--pause-ms", "0"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        window.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(0);
        send(window);
        QTest::mouseClick(window.findChild<QPushButton*>("btnShowMultiFreq"), Qt::LeftButton);
        const QString opened = path("toggle.toml");
        write(opened, file.toStdString());
        QString said;
        try {
            window.openSettingsFile(opened.toStdString());
        } catch (const Settings::SettingError& error) {
            said = QString::fromUtf8(error.what());
        }
        QCOMPARE(said, refused ? QStringLiteral("The two-frequency toggle is on: leave it with "
                                                "\"Toggle Two Freq\" before opening a settings "
                                                "file that names a chip, which would change the "
                                                "chip it hops on")
                               : QString());
        QCOMPARE(nameOf(window.synthesizerChip()), QStringLiteral("adf4110"));
        QCOMPARE(window.clockPause(), refused ? 0 : 1);
        QCOMPARE(window.windowTitle(), refused ? caption : caption + " - toggle.toml");
    }

    // A file that can't be used changes nothing: the box says why, the title stays.
    void aFileThatCantBeUsedChangesNothing()
    {
        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        const QString bad = path("bad.toml");
        write(bad, "chip = \"adf4113\"\noutput = \"fast\"\n");
        const QString before = window.findChild<QLineEdit*>("edtBasicOutputFreq")->text();
        bool refused = false;
        try {
            window.openSettingsFile(bad.toStdString());
        } catch (const std::exception& error) {
            refused = QString::fromUtf8(error.what()).contains("'fast' is not a valid floating");
        }
        QVERIFY(refused);
        QCOMPARE(window.windowTitle(), caption);
        QCOMPARE(window.findChild<QLineEdit*>("edtBasicOutputFreq")->text(), before);
    }

    // The title names the file and is marked while a value differs from it, also before the
    // field is left; the value typed back clears the mark, and a save names the new file.
    void theTitleNamesTheFileAndMarksAChange()
    {
        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QCOMPARE(window.windowTitle(), caption);
        const QString file = path("bench.toml");
        write(file, "chip = \"adf4113\"\noutput = \"2401.2\"\n");
        window.openSettingsFile(file.toStdString());
        QCOMPARE(window.windowTitle(), caption + " - bench.toml");

        auto* output = window.findChild<QLineEdit*>("edtBasicOutputFreq");
        const QString value = output->text();
        output->setFocus();
        output->selectAll();
        QTest::keyClicks(output, "2402");
        QCOMPARE(window.windowTitle(), caption + " - bench.toml *");
        output->selectAll();
        QTest::keyClicks(output, value);
        QCOMPARE(window.windowTitle(), caption + " - bench.toml");

        window.setPrinterPorts(lpt2Address);
        QCOMPARE(window.windowTitle(), caption + " - bench.toml *");
        const QString other = path("other.toml");
        window.saveSettingsFile(other.toStdString());
        QCOMPARE(window.windowTitle(), caption + " - other.toml");
    }

    // The window lists the ADF4110 family as one entry; the member a file names is the chip
    // the window holds from then on: the virtual board's chip (whose input range says whether
    // it locks), the file saved again and the fields window's chip. Choosing the entry anew
    // by hand is its first member again.
    void theFamilyMemberAFileNamesIsKept_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("output");
        QTest::newRow("adf4113, locked at 2401.2 MHz") << "adf4113"
                                                       << "2401.2";
        QTest::newRow("adf4111, locked at 1100.4 MHz") << "adf4111"
                                                       << "1100.4";
        QTest::newRow("adf4112, locked at 900.05 MHz") << "adf4112"
                                                       << "900.05";
    }

    void theFamilyMemberAFileNamesIsKept()
    {
        QFETCH(QString, chip);
        QFETCH(QString, output);
        const auto program = start({"--virtual-board", "--pause-ms", "0"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        const QString file = path("member.toml");
        write(file,
              "chip = \"" + chip.toStdString() + "\"\noutput = \"" + output.toStdString() + "\"\n");
        window.openSettingsFile(file.toStdString());
        QCOMPARE(nameOf(window.synthesizerChip()), chip);
        QCOMPARE(nameOf(program->virtualBoard()->chip()), chip);
        QTest::mouseClick(window.findChild<QPushButton*>("btnSendLatches"), Qt::LeftButton);
        auto* bar = window.findChild<QMenuBar*>("mmuMainMenu");
        QCOMPARE(qobject_cast<QLabel*>(bar->cornerWidget(Qt::TopRightCorner))->text(),
                 QStringLiteral("Board link: virtual demo board · locked"));

        const QString saved = path("member-saved.toml");
        window.saveSettingsFile(saved.toStdString());
        const Settings::Setup setup = Settings::readSettingsFile(saved.toStdString());
        QCOMPARE(QString::fromStdString(setup.find(Settings::Key::chip)->text), chip);

        auto* list = window.findChild<QComboBox*>("cboChipSelect");
        list->setCurrentIndex(Chips::find("lmx2326")->listIndex);
        list->setCurrentIndex(0);
        QCOMPARE(nameOf(window.synthesizerChip()), QStringLiteral("adf4110"));
        QCOMPARE(nameOf(program->virtualBoard()->chip()), QStringLiteral("adf4110"));
    }

    // A field chosen in Register Fields... is a value of the file too ([fields]): the title is
    // marked while it differs, as after a change on the main window.
    void aRegisterFieldChoiceMarksTheTitle()
    {
        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        const QString file = path("fields.toml");
        write(file, "chip = \"adf4113\"\noutput = \"2401.2\"\n");
        window.openSettingsFile(file.toStdString());
        QCOMPARE(window.windowTitle(), caption + " - fields.toml");

        window.chooseRegisterField({RegisterMap::Latch::Initialization, "Power down 2", 1});
        QCOMPARE(window.windowTitle(), caption + " - fields.toml *");
        window.chooseRegisterField({RegisterMap::Latch::Initialization, "Power down 2", 0});
        QCOMPARE(window.windowTitle(), caption + " - fields.toml");
    }

    // A save that fails says why in words of the user's file, leaves nothing beside it, and
    // the title keeps naming the file it named.
    void aSaveThatFailsSaysWhy_data()
    {
        QTest::addColumn<QString>("target"); // in the test's folder
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder") << "folder"
                                  << "': it is a folder.";
        QTest::newRow("a folder that isn't there") << "missing/lab.toml"
                                                   << "': No such file or directory.";
    }

    void aSaveThatFailsSaysWhy()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QVERIFY(QDir(dir.path()).mkpath("folder"));
        const QString file = path("bench.toml");
        write(file, "chip = \"adf4113\"\n");
        window.openSettingsFile(file.toStdString());
        const QString title = window.windowTitle();
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

        const QString full = dir.filePath(target);
        QString said;
        try {
            window.saveSettingsFile(full.toStdString());
        } catch (const std::exception& error) {
            said = QString::fromUtf8(error.what());
        }
        QCOMPARE(said, "Can't write the settings file '" + full + message);
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    // A value the window holds but no settings file can (a text that isn't a number, a counter
    // wider than its field, which the window cuts) is refused before anything is written,
    // with the key and the reason: the file would be refused when opened.
    void aSaveOfValuesNoFileCanHoldIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("a channel spacing that isn't a number")
            << "edtBasicChanFreq"
            << "1x"
            << "Can't save the settings: key 'channel': '1x' is not a valid floating point value";
        QTest::newRow("an R counter wider than its field")
            << "edtAdvRefDivision"
            << "20000"
            << "Can't save the settings: key 'r': R counter = 20000 doesn't fit the 14-bit R "
               "counter (0 to 16383)";
    }

    void aSaveOfValuesNoFileCanHoldIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        window.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(0);
        window.findChild<QLineEdit*>(field)->setText(text);
        const QString saved = path("unusable.toml");
        QFile::remove(saved);
        QString said;
        try {
            window.saveSettingsFile(saved.toStdString());
        } catch (const std::exception& error) {
            said = QString::fromUtf8(error.what());
        }
        QCOMPARE(said, message);
        QVERIFY(!QFile::exists(saved));
        QCOMPARE(window.windowTitle(), caption);
    }

    // demoboard --settings FILE names the file as Open Settings... does.
    void theCommandLinesFileIsNamedToo()
    {
        const QString file = path("lab.toml");
        write(file, "chip = \"adf4113\"\noutput = \"2401.2\"\n");
        const auto program = start({"--settings", file.toStdString(), "--pause-ms", "0"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QCOMPARE(window.windowTitle(), caption + " - lab.toml");
        window.findChild<QLineEdit*>("edtBasicRefFreq")->setText("20");
        QCOMPARE(window.windowTitle(), caption + " - lab.toml *");
    }
};

QTEST_MAIN(TestSettingsMenu)
#include "test_settings_menu.moc"
