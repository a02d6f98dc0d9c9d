// Settings ▸ Board Link...: the dialog offers every row of the link table with what this
// computer has for it, and the link chosen there carries the window's next send, with the
// virtual board's window coming and going with it; the "no parallel port" box says how to try
// the program without a board.

#include "app/mainform.h"
#include "app/program.h"
#include "app/programparts.h"
#include "app/virtualboardwindow.h"
#include "app/windowfixture.h"
#include "convert/PortIO.h"
#include "dialogs/boardlinkform.h"
#include "links/LinkTable.h"
#include "support/DecodeWords.h"
#include "support/RecordingLink.h"
#include "support/fakelinks.h"
#include "support/modal.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// The ADF4110 family's default words, as every send of these tests makes them.
const std::vector<std::string> defaultWords = {
    PortIO::hexToBin("5FF893", 23), PortIO::hexToBin("000320", 23), PortIO::hexToBin("23A921", 23)};

QString boardLinkText(TfrmMainForm& window)
{
    auto* bar = window.findChild<QMenuBar*>("mmuMainMenu");
    return qobject_cast<QLabel*>(bar->cornerWidget(Qt::TopRightCorner))->text();
}

// Opens Settings ▸ Board Link..., lets `fill` work on the dialog and then clicks OK (or, with
// cancel, Cancel); what the dialog showed is left in `seen`.
void chooseLink(TfrmMainForm& window, const std::function<void(TfrmBoardLink&)>& fill,
                bool cancel = false)
{
    answerNextModalOf<TfrmBoardLink>([fill, cancel](TfrmBoardLink* dialog) {
        if (!dialog)
            return;
        fill(*dialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>("btnsBoardLink");
        QTest::mouseClick(buttons->button(cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok),
                          Qt::LeftButton);
        if (dialog->isVisible()) // the text named no link: the box was answered, give up
            dialog->reject();
    });
    window.findChild<QAction*>("mnuBoardLink")->trigger();
}

void chooseKind(TfrmBoardLink& dialog, const std::string& name)
{
    auto* kinds = dialog.findChild<QComboBox*>("cboLinkKind");
    const auto rows = LinkTable::rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->name == name)
            kinds->setCurrentIndex(static_cast<int>(i));
}

QStringList foundOf(TfrmBoardLink& dialog)
{
    QStringList items;
    auto* list = dialog.findChild<QListWidget*>("lstFoundDevices");
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

void setField(TfrmBoardLink& dialog, const char* name, const QString& text)
{
    auto* field = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

class TestBoardLinkWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::ostringstream out;
    std::ostringstream err;
    int status = -1;
    DemoBoardProgram::Parts parts;
    RecordingLink* systemLink = nullptr; // the link parts.systemLink made last, while it lives
    int systemLinksMade = 0;
    std::shared_ptr<FakeGpioSystem> gpio;
    std::shared_ptr<FakeFtdiSystem> ftdi;
    std::shared_ptr<FakeSpidevSystem> spidev;

    std::unique_ptr<DemoBoardProgram> start(const QStringList& arguments = {})
    {
        std::vector<std::string> args;
        for (const QString& argument : arguments)
            args.push_back(argument.toStdString());
        return startProgram(args, out, err, status, parts);
    }

private slots:
    void init()
    {
        status = -1;
        systemLinksMade = 0;
        gpio = std::make_shared<FakeGpioSystem>();
        ftdi = std::make_shared<FakeFtdiSystem>();
        spidev = std::make_shared<FakeSpidevSystem>();
        parts = recordingParts(systemLink, &systemLinksMade);
        parts.gpio = gpio;
        parts.ftdi = ftdi;
        parts.spidev = spidev;
        parts.parportRoot = dir.path().toStdString();
    }

    // One entry per row, a row a test adds among them, in the table's order.
    void theDialogOffersEveryRowOfTheLinkTable()
    {
        LinkKind own;
        own.name = "testlink";
        own.form = "testlink";
        own.example = "testlink";
        own.what = "a link of this test's own";
        const LinkTable::Registration registered(own);

        const auto program = start();
        QVERIFY(program);
        QStringList offered;
        chooseLink(
            program->mainWindow(),
            [&offered](TfrmBoardLink& dialog) {
                auto* kinds = dialog.findChild<QComboBox*>("cboLinkKind");
                for (int i = 0; i < kinds->count(); ++i)
                    offered << kinds->itemText(i);
            },
            true);
        QStringList expected;
        for (const LinkKind* row : LinkTable::rows())
            expected << QString::fromStdString(row->name + " \u2014 " + row->what);
        QCOMPARE(offered, expected);
        QVERIFY(offered.contains(QStringLiteral("testlink \u2014 a link of this test's own")));
        QCOMPARE(boardLinkText(program->mainWindow()), QStringLiteral("Board link: parallel port"));
    }

    // What is found for each kind, and what a click on a found device puts in the text.
    void theDialogListsWhatThisComputerHas_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("linkTextAfterAClickOnTheLast");
        const QString root = dir.path();
        QTest::newRow("parallel ports by their addresses")
            << "parport"
            << QStringList{"0x378 (parport0), " + root + "/dev/parport0",
                           "0x278 (parport1), " + root + "/dev/parport1"}
            << "parport";
        QTest::newRow("gpiochips by their labels and line counts")
            << "gpio"
            << QStringList{"gpiochip0 \"pinctrl-bcm2711\", 58 lines",
                           "gpiochip1 \"raspberrypi-exp-gpio\", 8 lines"}
            << "gpio:gpiochip1:strobe=17,d0=27,d5=22";
        QTest::newRow("FTDI adapters by their serial numbers")
            << "ftdi"
            << QStringList{"0403:6001 FT232R USB UART, serial A10K2B3C",
                           "0403:6014 C232HM, serial FT9XQ1"}
            << "ftdi:0403:6014:FT9XQ1:strobe=0,d0=1,d5=2";
        // The FT232R has no MPSSE: only the FT232H is offered for the MPSSE link.
        QTest::newRow("FTDI adapters with an MPSSE for the MPSSE link")
            << "mpsse" << QStringList{"0403:6014 C232HM, serial FT9XQ1"}
            << "mpsse:0403:6014:FT9XQ1";
        QTest::newRow("SPI devices by their device files")
            << "spidev" << QStringList{"/dev/spidev0.0", "/dev/spidev0.1"}
            << "spidev:/dev/spidev0.1";
        QTest::newRow("nothing for the virtual board")
            << "virtual" << QStringList{"(nothing to list for this link)"} << "virtual";
    }

    void theDialogListsWhatThisComputerHas()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, found);
        QFETCH(QString, linkTextAfterAClickOnTheLast);
        const std::filesystem::path root = dir.path().toStdString();
        for (const auto& [number, base] : {std::pair{0, "888\t1912\n"}, std::pair{1, "632\n"}}) {
            const auto port = root / "proc/sys/dev/parport" / ("parport" + std::to_string(number));
            std::filesystem::create_directories(port);
            std::ofstream(port / "base-addr") << base;
        }
        gpio->addChip("pinctrl-bcm2711", 58);
        gpio->addChip("raspberrypi-exp-gpio", 8);
        ftdi->addDevice({0x0403, 0x6001}, "A10K2B3C");
        ftdi->addDevice({0x0403, 0x6014}, "FT9XQ1", "C232HM");
        spidev->addDevice("/dev/spidev0.0");
        spidev->addDevice("/dev/spidev0.1");

        const auto program = start();
        QVERIFY(program);
        QStringList listed;
        QString text;
        chooseLink(
            program->mainWindow(),
            [&](TfrmBoardLink& dialog) {
                chooseKind(dialog, kind.toStdString());
                listed = foundOf(dialog);
                auto* list = dialog.findChild<QListWidget*>("lstFoundDevices");
                list->setCurrentRow(list->count() - 1);
                text = QString::fromStdString(dialog.linkText());
            },
            true);
        QCOMPARE(listed, found);
        QCOMPARE(text, linkTextAfterAClickOnTheLast);
        QCOMPARE(boardLinkText(program->mainWindow()), QStringLiteral("Board link: parallel port"));
    }

    // A kind whose search fails lists why; a kind this build has no link for lists nothing.
    void aSearchThatFailsIsListed()
    {
        ftdi->findError = "The USB can't be searched: LIBUSB_ERROR_ACCESS.";
        parts.gpio = nullptr;
        const auto program = start();
        QVERIFY(program);
        QStringList ftdiFound;
        QStringList gpioFound;
        chooseLink(
            program->mainWindow(),
            [&](TfrmBoardLink& dialog) {
                chooseKind(dialog, "ftdi");
                ftdiFound = foundOf(dialog);
                chooseKind(dialog, "gpio");
                gpioFound = foundOf(dialog);
            },
            true);
        QCOMPARE(ftdiFound, QStringList{"The USB can't be searched: LIBUSB_ERROR_ACCESS."});
        QCOMPARE(gpioFound, QStringList{"(nothing to list for this link)"});
    }

    // OK on the link in use changes nothing: the virtual board keeps the words it received and
    // its window stays where it is, as Open Settings... keeps a link its file names again.
    void theLinkInUseChosenAgainIsKept()
    {
        const auto program = start({"--virtual-board", "--pause-ms", "0"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QVERIFY(sendADF4110Defaults(window));
        const VirtualBoard* board = program->virtualBoard();
        const QPointer<VirtualBoardWindow> boardWindow = program->boardWindow();
        chooseLink(window, [](TfrmBoardLink&) {});
        QCOMPARE(program->virtualBoard(), board);
        QCOMPARE(program->boardWindow(), boardWindow.data());
        QCOMPARE(program->virtualBoard()->words().size(), std::size_t{3});
    }

    // Chosen in the dialog, the virtual board takes the next send and its window comes; chosen
    // back, the parallel port takes it again and the board's window goes.
    void theVirtualBoardChosenTakesTheNextSend()
    {
        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QVERIFY(!program->boardWindow());

        chooseLink(window, [](TfrmBoardLink& dialog) { chooseKind(dialog, "virtual"); });
        QVERIFY(program->virtualBoard());
        QVERIFY(program->boardWindow());
        QVERIFY(program->boardWindow()->isVisible());
        QVERIFY(window.findChild<QAction*>("mnuVirtualBoard"));
        QCOMPARE(boardLinkText(window), QStringLiteral("Board link: virtual demo board"));
        QVERIFY(sendADF4110Defaults(window));
        QCOMPARE(program->virtualBoard()->words().size(), std::size_t{3});

        chooseLink(window, [](TfrmBoardLink& dialog) { chooseKind(dialog, "parport"); });
        QVERIFY(!program->virtualBoard());
        QVERIFY(!program->boardWindow());
        QVERIFY(!window.findChild<QAction*>("mnuVirtualBoard"));
        QCOMPARE(boardLinkText(window), QStringLiteral("Board link: parallel port"));
        QCOMPARE(systemLinksMade, 2); // the parallel port's link anew
        QVERIFY(sendADF4110Defaults(window));
        QCOMPARE(decodeWords(systemLink->events(), 0x378), defaultWords);
    }

    // GPIO lines chosen in the dialog, one of them inverted, carry the next send; the link's
    // text shows in the window.
    void gpioLinesChosenCarryTheNextSend()
    {
        gpio->addChip("pinctrl-bcm2711", 58);
        FakeGpioChipState& chip = gpio->addChip("pinctrl-rp1", 54);
        const auto program = start();
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();

        chooseLink(window, [](TfrmBoardLink& dialog) {
            chooseKind(dialog, "gpio");
            dialog.findChild<QListWidget*>("lstFoundDevices")->setCurrentRow(1);
            setField(dialog, "edtLineStrobe", "5");
            setField(dialog, "edtLineD0", "!6");
            setField(dialog, "edtLineD5", "13");
        });
        QCOMPARE(boardLinkText(window),
                 QStringLiteral("Board link: GPIO gpiochip1 (strobe 5, d0 !6, d5 13)"));
        QVERIFY(!window.findChild<QAction*>("mnuPortToUse")->isEnabled());
        QVERIFY(sendADF4110Defaults(window));
        QCOMPARE(chip.requestedOffsets, (std::vector<unsigned>{5, 6, 13}));
        QCOMPARE(decodeLineLevels(chip.sets,
                                  parseLinkChoice("gpio:gpiochip1:strobe=5,d0=!6,d5=13").lines),
                 defaultWords);
        QCOMPARE(systemLinksMade, 1); // the one of the start, gone with the GPIO link
    }

    // OK on the dialog as it opened keeps the link in use whole, its MUXOUT input too; the
    // input typed in its field joins the link, and an empty field takes it away.
    void theMuxoutInputIsKept_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("typed"); // into the MUXOUT field; "-": left as it opened
        QTest::addColumn<QString>("chosen");
        QTest::newRow("parallel port, as it opened") << "parport:muxout=ack"
                                                     << "-"
                                                     << "parport:muxout=ack";
        QTest::newRow("GPIO lines, as it opened")
            << "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=4"
            << "-"
            << "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=4";
        QTest::newRow("FTDI pins, an inverted input as it opened")
            << "ftdi:0403:6001:strobe=0,d0=1,d5=2,muxout=!3"
            << "-"
            << "ftdi:0403:6001:strobe=0,d0=1,d5=2,muxout=!3";
        QTest::newRow("GPIO lines, an input typed")
            << "gpio:gpiochip0:strobe=17,d0=27,d5=22"
            << "23"
            << "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=23";
        QTest::newRow("parallel port, an input typed") << "parport"
                                                       << "!busy"
                                                       << "parport:muxout=!busy";
        QTest::newRow("GPIO lines, the input taken away")
            << "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=4"
            << ""
            << "gpio:gpiochip0:strobe=17,d0=27,d5=22";
    }

    void theMuxoutInputIsKept()
    {
        QFETCH(QString, link);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        gpio->addChip("pinctrl-bcm2711", 58);
        const auto program = start({"--link", link});
        QVERIFY2(program, err.str().c_str());
        TfrmMainForm& window = program->mainWindow();
        chooseLink(window, [typed](TfrmBoardLink& dialog) {
            if (typed != QLatin1String("-"))
                setField(dialog, "edtLineMuxout", typed);
        });
        QCOMPARE(QString::fromStdString(linkChoiceText(window.boardLinkChoice())), chosen);
    }

    // A text that names no link is refused with the link table's message, the dialog stays,
    // and the link in use stays; Cancel changes nothing either.
    void aTextThatNamesNoLinkChangesNothing()
    {
        const auto program = start({"--virtual-board"});
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        MessageBoxes boxes;
        bool stayedOpen = false;
        chooseLink(
            window,
            [&stayedOpen](TfrmBoardLink& dialog) {
                chooseKind(dialog, "gpio");
                setField(dialog, "edtLinkDevice", "gpiochip0");
                setField(dialog, "edtLineD0", "");
                auto* buttons = dialog.findChild<QDialogButtonBox*>("btnsBoardLink");
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                stayedOpen = dialog.isVisible();
            },
            true);
        QVERIFY(stayedOpen);
        const auto shown = boxes.take();
        QCOMPARE(shown.size(), std::size_t{1});
        QVERIFY2(shown[0].text.startsWith("'gpio:gpiochip0:strobe=17,d0=,d5=22' is not a link"),
                 qPrintable(shown[0].text));
        QVERIFY(program->virtualBoard());
        QCOMPARE(boardLinkText(window), QStringLiteral("Board link: virtual demo board"));

        chooseLink(
            window, [](TfrmBoardLink& dialog) { chooseKind(dialog, "parport"); }, true);
        QVERIFY(program->virtualBoard());
        QVERIFY(program->boardWindow());
    }

    // Where no parallel port answers, the box says how to try the program with the virtual
    // board; other failures, and the virtual board's own "no port" message, stay as they are.
    void theNoPortBoxSaysHowToTryTheVirtualBoard_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("failure"); // the system link's; empty: none
        QTest::addColumn<QString>("shown");
        const QString hint =
            "\nTo try the program without a board, choose Settings \u25b8 Board Link... \u25b8 "
            "virtual demo board, or start it as demoboard --virtual-board.";
        const QString none = QString::fromStdString(noPortMessage(0x378, {}));
        const QString other =
            QString::fromStdString(noPortMessage(0x3BC, {{"parport0", 0, 0x378}}));
        QTest::newRow("no parallel port at all") << QStringList{} << 0x378 << none << none + hint;
        QTest::newRow("none at that address") << QStringList{} << 0x3BC << other << other + hint;
        QTest::newRow("another fault of the port")
            << QStringList{} << 0x378 << "Permission denied on /dev/parport0."
            << "Permission denied on /dev/parport0.";
        QTest::newRow("the virtual board elsewhere")
            << QStringList{"--virtual-board"} << 0x278 << QString()
            << "There is no parallel port at address 0x278: the virtual demo board is on the "
               "port at 0x378.";
    }

    void theNoPortBoxSaysHowToTryTheVirtualBoard()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, port);
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        auto made = parts.systemLink;
        parts.systemLink = [made, failure] {
            auto link = made();
            if (!failure.isEmpty())
                static_cast<RecordingLink*>(link.get())->failOnWrite(0, failure.toStdString());
            return link;
        };
        const auto program = start(arguments);
        QVERIFY(program);
        TfrmMainForm& window = program->mainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window)); // the activation takes LPT1
        window.setPrinterPorts(port);
        MessageBoxes boxes;
        QVERIFY(sendADF4110Defaults(window));
        const auto boxesShown = boxes.take();
        QCOMPARE(boxesShown.size(), std::size_t{1});
        QVERIFY2(boxesShown[0].text.startsWith(shown), qPrintable(boxesShown[0].text));
    }
};

QTEST_MAIN(TestBoardLinkWindow)
#include "test_boardlink_window.moc"
