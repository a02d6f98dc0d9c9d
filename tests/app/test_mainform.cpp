// The main window driven by mouse and keys on the offscreen platform, with a recording port.

#include "windowfixture.h"

#include "app/bannerimage.h"
#include "app/fonts.h"
#include "app/spinbutton.h"
#include "chips/ADF4110_1_2_3.h"
#include "chips/LMX2326.h"
#include "dialogs/about.h"
#include "dialogs/errorreport.h"
#include "dialogs/portselectform.h"
#include "support/DecodeWords.h"
#include "support/modal.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// The message boxes carry this caption too; the tests compare both the window title and the boxes'
// titles with it.
const QString windowCaption = QStringLiteral("Corvane Demo Board Configuration");
// The number of port writes one word takes, 76. Writes are counted from 0, so a failure at 76 + 10
// = 86 falls into the second word, after the first has gone out whole.
constexpr int adf4110WordWrites = 3 * 24 + 4;

// Indices of the chip list.
constexpr int adf4110 = 0, lmx2326 = 1, trf3270 = 2, custom = 3;

// The fields as a family's set-up leaves them with the default texts.
SynthFields fieldsAfterChoice(int chip)
{
    // Members not set below keep the defaults of SynthFields, so those defaults have to agree with
    // the texts the window starts with.
    SynthFields fields;
    // 10 MHz reference over 50 kHz channel spacing gives 200, for all the synthesizer chips.
    fields.rCounter = "200";
    // 750 MHz over 50 kHz is a total division of 15000. With prescaler 32 that is 468 * 32 + 24;
    // with 16, in the other branch, it is 937 * 16 + 8.
    if (chip == lmx2326) {
        fields.fastlock = true;
        fields.fastlockCount = "63";
        fields.prescaler = "32";
        fields.bCounter = "468";
        fields.aCounter = "24";
    } else {
        fields.bCounter = "937";
        fields.aCounter = "8";
    }
    return fields;
}

// Builds the expected words with the chips' own builders. The tests therefore check that the form
// hands over the right fields and sends the result in the right order; the bit layout of a word is
// not checked here. TRF3270 takes the ADF4110 branch.
Latches expectedLatches(int chip, const SynthFields& fields)
{
    return chip == lmx2326 ? LMX2326::buildLMX2326Latches(fields)
                           : ADF4110_1_2_3::buildADF4110Latches(fields);
}

// Takes a braced list so that single latch words can be written in place at the call, in the order
// they are expected.
QStringList lines(std::initializer_list<std::string> words)
{
    QStringList result;
    for (const std::string& word : words)
        result << QString::fromStdString(word);
    return result;
}

QStringList toStrings(const std::vector<std::string>& words)
{
    QStringList result;
    for (const std::string& word : words)
        result << QString::fromStdString(word);
    return result;
}

// Reads the entries in list order, so a comparison checks the order of the choices as well as
// their texts.
QStringList items(const QComboBox* list)
{
    QStringList result;
    for (int index = 0; index < list->count(); ++index)
        result << list->itemText(index);
    return result;
}

} // namespace

// Runs the main window as a user would and compares three things: the widgets' texts and states,
// the lines in the log, and the words decoded from the recording port. The fixture w supplies the
// window, the port record (link) and the captured message boxes (boxes). Expected words come from
// fieldsAfterChoice() and expectedLatches(). Several tests first put a marker such as "1" into a
// field and then look whether the action under test rewrote it, because recomputing would
// otherwise give the same text and pass unnoticed.
class TestMainForm : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> w;

    // 888 is 0x378, the port address the form starts with. A test that changes the address passes
    // the new one.
    QStringList decodedWords(std::int32_t base = 888) const
    {
        return toStrings(decodeWords(w->link.events(), base));
    }

private slots:
    // Runs before each test function and data row. Unlike a user session it begins with no chip
    // chosen, so tests that need the synthesizer pages call chooseChip() first.
    void init()
    {
        w = std::make_unique<WindowFixture>();
        QVERIFY(w->start());
    }

    void cleanup()
    {
        if (w) {
            // The boxes are taken out before the fixture that records them is destroyed. QFAIL
            // returns from the function at once, so it has to come after the reset for the window
            // to be gone in either case.
            const auto unexpected = w->boxes.take();
            w.reset();
            if (!unexpected.empty())
                QFAIL(qPrintable(QStringLiteral("unexpected message box: ") +
                                 unexpected.front().text));
        }
    }

    void startState()
    {
        QCOMPARE(w->form.windowTitle(), windowCaption);
        QCOMPARE(ErrorReport::applicationTitle(), windowCaption);
        QCOMPARE(w->form.portAddress(), 888);
        // No choice is shown as -1, both here and in the list, although the activation has already
        // computed a plan for index 0.
        QCOMPARE(w->form.selectedChip(), -1);

        auto* chips = w->get<QComboBox>("cboChipSelect");
        QCOMPARE(chips->currentIndex(), -1);
        QCOMPARE(items(chips), QStringList({"ADF4110/ADF4111/ADF4112/ADF4113", "LMX2326", "TRF3270",
                                            "Custom [Define own registers]"}));
        QVERIFY(chips->isEnabled());
        QVERIFY(!chips->isEditable());

        QCOMPARE(w->visibleTabs(), QStringList());
        for (const char* page :
             {"tbsPageBasic", "tbsPageAdvanced", "tbsCUSYNTHRegisters", "tbsMultipleFreq"})
            QVERIFY2(!w->get(page)->isVisible(), page);

        QVERIFY(!w->button("btnSendLatches")->isEnabled());
        for (const char* name : {"btnUpdateFrequency", "btnShowMultiFreq"}) {
            // isHidden() asks for the widget's own hidden state. isVisible() would also be false
            // merely because a parent is not shown.
            QVERIFY2(w->button(name)->isHidden(), name);
            QVERIFY2(!w->button(name)->isEnabled(), name);
        }
        QVERIFY(w->button("btnExit")->isEnabled());
        QVERIFY(w->get<QMenuBar>("mmuMainMenu")->isEnabled());
        QVERIFY(w->logLines().isEmpty());
        auto* log = w->get<QPlainTextEdit>("mmoBasicOutput");
        QVERIFY(log->isReadOnly());
        QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // The timer is no widget, so it is looked up through the form's object tree by name.
        auto* timer = w->form.findChild<QTimer*>(QStringLiteral("tmrMultiFreq"));
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), 1000);

        // The activation ran the plan for the chip index held at load, 0.
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("200"));
        QCOMPARE(w->text("edtAdvTotalDivide"), QStringLiteral("937"));
        QCOMPARE(w->text("edAdvNumDivide"), QStringLiteral("8"));
        for (const char* name :
             {"cboFastlockMode", "edtBasicFastlockCount", "edtBasicFastLockTime"})
            QVERIFY2(!w->get(name)->isEnabled(), name);
    }

    void texts()
    {
        // The captions are compared with their ampersands, since these set the Alt keys.
        // altSPressesSendWhileItCanBeUsed() and portAddressMenu() depend on such letters.
        const QList<QPair<const char*, QString>> captions = {
            {"btnExit", "&Exit"},
            {"btnSendLatches", "&Send Lock Details"},
            {"btnShowMultiFreq", "&Toggle Two Freq"},
            {"btnUpdateFrequency", "&Update Freq"},
            {"btnMultiStart", "Start"},
            {"btnMultiEnd", "End"},
            {"chkBasicFastlock", "Fastlock On"},
            {"SpeedButton2", "+"},
        };
        // The common base class reads push buttons, the check box and the "+" button alike.
        for (const auto& [name, text] : captions)
            QCOMPARE(w->get<QAbstractButton>(name)->text(), text);

        const QList<QPair<const char*, QString>> labels = {
            {"lblChipSelection", "Select Chip:"},
            {"lblBasicRefFreq", "Reference Frequency [MHz]"},
            {"lblBasicChanFreq", "Channel Frequency [kHz]"},
            {"lblBasicOutputFreq", "Output Frequency [MHz]"},
            {"lblBasicAntiBackSet", "Anti-backlash Setting"},
            {"lblBasicChargePump", "Charge Pump"},
            {"lblBasicCPCurr1", "Current1"},
            {"lblBasicCPCurr2", "Current2"},
            {"lblBasicFastLockMode", "Mode"},
            {"lblBasicFastLockCount", "Count"},
            {"lblBasicFastLockTime", "Time"},
            {"lblBasicOutput", "Register Output for Latch"},
            {"lblAdvRefDivision", "Reference Division"},
            {"lblAdvPrescRatio", "Prescalar Ratio"},
            {"lblAdvTotalDivide", "Total Divide P/P+1"},
            {"lblAdvNumDevide", "Number of Divide P+1"},
            {"lblMultiFreq1", "Frequency1"},
            {"lblMultiFreq2", "Frequency2"},
            {"lblMultiTimer", "Hop Space [msec]"},
            {"lblCusBinary", "Binary entries."},
            {"lblCusHex", "Hex entries."},
            {"lblCustomLen", "Register Len"},
        };
        for (const auto& [name, text] : labels)
            QCOMPARE(w->get<QLabel>(name)->text(), text);
        auto* notice = w->get<QLabel>("lblCustomWarning");
        QVERIFY(notice->wordWrap());
        QVERIFY(notice->text().startsWith("Custom Register.  Fill in registers required"));

        QStringList tabs;
        // The count includes the hidden pages: all four titles are found although no tab is
        // visible at the start.
        for (int index = 0; index < w->pages()->count(); ++index)
            tabs << w->pages()->tabText(index);
        QCOMPARE(tabs, QStringList({"Program Chip", "Program Chip - Division", "Custom",
                                    "Multi-Frequency"}));

        QStringList menus;
        // Flattens the menu bar into one list: each menu's title is followed by its items, with
        // "-" for a separator. Adding or moving an item therefore changes the expected list.
        for (QAction* menu : w->get<QMenuBar>("mmuMainMenu")->actions()) {
            menus << menu->text();
            for (QAction* item : menu->menu()->actions())
                menus << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        // The menu's own items, then those added after them.
        QCOMPARE(menus,
                 QStringList({"&Settings", "Port &Address", "-", "&Exit", "Register &Fields...",
                              "-", "Board &Link...", "&Open Settings...", "Save Se&ttings As...",
                              "&Help", "&Contact details", "&About"}));
        QVERIFY(w->get<QAction>("N1")->isSeparator());
    }

    void inventory_data()
    {
        // The places below are those of the window in its own face; a substitute face widens
        // the labels.
        if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
            QSKIP("Tahoma is missing (/usr/share/wine/fonts/tahoma.ttf, Debian's fonts-wine): "
                  "the window's places and faces can't be compared");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<int>("points");

        // The control's name is used twice, as the data row's label in the test report and as the
        // value the test looks up.
        const auto row = [](const char* name, QRect place, int points) {
            QTest::newRow(name) << QString::fromLatin1(name) << place << points;
        };
        // Places are relative to the control's parent. That is why controls on different pages
        // share coordinates, such as the labels at {8, 24}.
        row("lblChipSelection", {8, 6, 92, 13}, 8);
        row("cboChipSelect", {144, 3, 422, 21}, 8);
        row("lblBasicRefFreq", {8, 24, 137, 13}, 8);
        row("edtBasicRefFreq", {186, 21, 137, 22}, 9);
        row("lblBasicChanFreq", {8, 48, 137, 13}, 8);
        row("edtBasicChanFreq", {186, 45, 137, 22}, 9);
        row("lblBasicOutputFreq", {8, 72, 137, 13}, 8);
        // 17 narrower than the other entries of its column, so that the spin button fits beside
        // it: 186 + 120 = 306, where the button starts, and 120 + 17 gives the usual 137.
        row("edtBasicOutputFreq", {186, 69, 120, 22}, 9);
        row("jsbBasicFreqUpDown", {306, 70, 17, 22}, 8);
        row("lblBasicAntiBackSet", {8, 96, 137, 13}, 8);
        row("cboBasicAntiBackSlash", {186, 94, 137, 22}, 9);
        row("lblBasicChargePump", {8, 120, 137, 13}, 8);
        row("lblBasicCPCurr1", {80, 137, 65, 13}, 8);
        row("cboBasicCPCurrent1", {186, 134, 137, 22}, 9);
        row("lblBasicCPCurr2", {80, 161, 65, 13}, 8);
        row("cboBasicCPCurrent2", {186, 158, 137, 22}, 9);
        row("chkBasicFastlock", {8, 184, 190, 17}, 8);
        row("lblBasicFastLockMode", {80, 209, 65, 13}, 8);
        row("cboFastlockMode", {186, 206, 137, 22}, 9);
        row("lblBasicFastLockCount", {80, 233, 65, 13}, 8);
        row("edtBasicFastlockCount", {186, 230, 137, 22}, 9);
        row("lblBasicFastLockTime", {80, 257, 65, 13}, 8);
        row("edtBasicFastLockTime", {186, 254, 137, 22}, 9);
        row("mmoBasicOutput", {344, 45, 209, 231}, 9);
        row("lblAdvRefDivision", {8, 24, 137, 13}, 8);
        row("edtAdvRefDivision", {186, 21, 137, 22}, 9);
        row("lblAdvPrescRatio", {8, 48, 137, 13}, 8);
        row("cboAdvPresRatio", {186, 45, 139, 22}, 9);
        row("lblAdvTotalDivide", {8, 72, 137, 13}, 8);
        row("edtAdvTotalDivide", {186, 69, 137, 22}, 9);
        row("lblAdvNumDevide", {8, 96, 137, 13}, 8);
        row("edAdvNumDivide", {186, 93, 137, 22}, 9);
        row("lblCusBinary", {3, 16, 337, 13}, 8);
        row("lblCusHex", {341, 16, 121, 13}, 8);
        row("lblCustomLen", {463, 16, 60, 13}, 8);
        row("SpeedButton2", {528, 13, 17, 17}, 8);
        row("sbxCustomRegisters", {0, 32, 553, 249}, 8);
        row("lblMultiFreq1", {8, 24, 137, 13}, 8);
        row("edtMultiFreq1", {186, 21, 137, 22}, 9);
        row("lblMultiFreq2", {8, 48, 137, 13}, 8);
        row("edtMultiFreq2", {186, 45, 137, 22}, 9);
        row("lblMultiTimer", {8, 72, 137, 13}, 8);
        row("edtMultiTimer", {186, 69, 137, 22}, 9);
        row("btnMultiStart", {330, 20, 75, 25}, 8);
        row("btnMultiEnd", {330, 48, 75, 25}, 8);
        row("btnShowMultiFreq", {73, 5, 136, 25}, 8);
        row("btnUpdateFrequency", {211, 5, 136, 25}, 8);
        row("btnSendLatches", {349, 5, 136, 25}, 8);
        row("btnExit", {488, 5, 75, 25}, 8);
    }

    void inventory()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(int, points);
        auto* control = w->get(qPrintable(name));
        QCOMPARE(control->geometry(), place);
        // QFontInfo reports the face that is really used. font().family() would repeat the
        // requested name even if another face had been substituted.
        QCOMPARE(QFontInfo(control->font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(control->font().pointSize(), points);
    }

    // The values the fields and lists start with. The activation has run the plan for chip
    // index 0 by now, so R, B and A are checked in startState instead.
    void initialValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items"); // empty for an edit field
        QTest::addColumn<QString>("value");     // the text, or the chosen item

        // The same eight entries serve both charge pump lists; each starts with the last one
        // chosen.
        const QStringList currents = {"0", "1", "2", "3", "4", "5", "6", "7"};
        const auto edit = [](const char* name, const char* text) {
            QTest::newRow(name) << QString::fromLatin1(name) << QStringList()
                                << QString::fromLatin1(text);
        };
        edit("edtBasicRefFreq", "10");
        edit("edtBasicChanFreq", "50");
        edit("edtBasicOutputFreq", "750");
        edit("edtBasicFastlockCount", "0");
        edit("edtBasicFastLockTime", "0");
        edit("edtMultiFreq1", "750");
        edit("edtMultiFreq2", "750");
        edit("edtMultiTimer", "1");
        QTest::newRow("cboBasicAntiBackSlash")
            << "cboBasicAntiBackSlash"
            << QStringList({"3.0ns [0]", "1.5ns [1]", "6.0ns [2]", "3.0ns [3]"}) << "3.0ns [0]";
        QTest::newRow("cboBasicCPCurrent1") << "cboBasicCPCurrent1" << currents << "7";
        QTest::newRow("cboBasicCPCurrent2") << "cboBasicCPCurrent2" << currents << "7";
        QTest::newRow("cboFastlockMode") << "cboFastlockMode" << QStringList({"1", "2"}) << "1";
        QTest::newRow("cboAdvPresRatio")
            << "cboAdvPresRatio" << QStringList({"8", "16", "32", "64"}) << "16";
    }

    void initialValues()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QFETCH(QString, value);
        // An empty list marks a plain edit field. A list box gets its entries, their order and the
        // current choice compared.
        if (items.isEmpty()) {
            QCOMPARE(w->text(qPrintable(name)), value);
        } else {
            auto* list = w->get<QComboBox>(qPrintable(name));
            QVERIFY(!list->isEditable());
            // The leading :: is needed because the fetched variable of the same name hides the
            // helper function.
            QCOMPARE(::items(list), items);
            QCOMPARE(list->currentText(), value);
        }
    }

    void regionsAndPictures()
    {
        QCOMPARE(w->get("pnlImage")->height(), 57);
        QCOMPARE(w->get("pnlConfig")->height(), 31);
        QCOMPARE(w->get("pnlStatus")->height(), 33);
        // QRect::bottom() is the last row inside the rectangle, y + height - 1. The comparison
        // therefore means that the status panel ends exactly at the window's lower edge.
        QCOMPARE(w->get("pnlStatus")->geometry().bottom(), w->get("centralWidget")->height() - 1);
        // An icon's pixmap is never scaled up beyond what the icon holds, so the size shows that a
        // picture of at least 32 x 32 is loaded.
        QCOMPARE(w->form.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
        auto* banner = w->get<BannerImage>("JvImage1");
        QCOMPARE(banner->picture().size(), QSize(750, 104));
        // Half of the picture's own height of 104. The next check makes sure that the banner gets
        // at least that much room.
        QCOMPARE(banner->maxPictureHeight(), 52);
        QVERIFY(banner->geometry().height() >= 52);
    }

    void tabOrder()
    {
        const QStringList expected = {
            "edtBasicRefFreq",       "edtBasicChanFreq",   "edtBasicOutputFreq",
            "cboBasicAntiBackSlash", "cboBasicCPCurrent1", "cboBasicCPCurrent2",
            "chkBasicFastlock",      "cboFastlockMode",    "edtBasicFastlockCount",
            "edtBasicFastLockTime",  "mmoBasicOutput",     "edtAdvRefDivision",
            "cboAdvPresRatio",       "edtAdvTotalDivide",  "edAdvNumDivide",
            "edtMultiFreq1",         "edtMultiFreq2",      "edtMultiTimer",
            "btnMultiStart",         "btnMultiEnd",        "btnExit",
            "btnSendLatches",        "btnShowMultiFreq",   "btnUpdateFrequency"};
        QStringList chain;
        QWidget* start = w->get("edtBasicRefFreq");
        // The focus chain is a ring that contains also widgets without a place in the tab order.
        // Names outside the expected list are skipped, and the walk ends when it is back at the
        // first field, which makes this field the first entry of the chain.
        QWidget* next = start;
        do {
            if (expected.contains(next->objectName()))
                chain << next->objectName();
            next = next->nextInFocusChain();
        } while (next != start);
        QCOMPARE(chain, expected);
        // Clicking the spin button must not take the focus from the entry being edited.
        // spinButtonStepsOneChannel() relies on this, and on Tab passing these buttons by.
        QCOMPARE(w->get("jsbBasicFreqUpDown")->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w->get("SpeedButton2")->focusPolicy(), Qt::NoFocus);
    }

    void choosingAChip_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<bool>("fastlockOn");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QString>("count");
        // Whether the fastlock time field and its label are on the page; the choice of LMX2326
        // takes them away.
        QTest::addColumn<bool>("timeShown");
        QTest::addColumn<QString>("prescaler");
        // The texts of the R, B and A counters, in that order.
        QTest::addColumn<QStringList>("rba");

        const QStringList programPages = {"tbsPageBasic", "tbsPageAdvanced"};
        // R is 10000 kHz / 50 kHz = 200, and 15000 = 937 * 16 + 8 gives B and A.
        QTest::newRow("ADF4110 family")
            << adf4110 << programPages << false << QStringList({"1", "2"}) << "0" << true << "16"
            << QStringList({"200", "937", "8"});
        QTest::newRow("TRF3270 like ADF4110")
            << trf3270 << programPages << false << QStringList({"1", "2"}) << "0" << true << "16"
            << QStringList({"200", "937", "8"});
        // With prescaler 32 the same 15000 splits into 468 * 32 + 24.
        QTest::newRow("LMX2326") << lmx2326 << programPages << true
                                 << QStringList({"1", "2", "3", "4"}) << "63" << false << "32"
                                 << QStringList({"200", "468", "24"});
    }

    void choosingAChip()
    {
        QFETCH(int, chip);
        QFETCH(QStringList, tabs);
        QFETCH(bool, fastlockOn);
        QFETCH(QStringList, modes);
        QFETCH(QString, count);
        QFETCH(bool, timeShown);
        QFETCH(QString, prescaler);
        QFETCH(QStringList, rba);

        // From the other synthesizer family, so that every setting has to change.
        QVERIFY(w->chooseChip(chip == lmx2326 ? adf4110 : lmx2326));
        QVERIFY(w->chooseChip(chip));

        QCOMPARE(w->form.selectedChip(), chip);
        QCOMPARE(w->visibleTabs(), tabs);
        // Choosing a synthesizer brings its first page to the front, whichever page was current
        // before.
        QCOMPARE(w->pages()->currentWidget(), w->get("tbsPageBasic"));
        QVERIFY(w->get("tbsPageBasic")->isVisible());
        QCOMPARE(w->get<QCheckBox>("chkBasicFastlock")->isChecked(), fastlockOn);
        auto* modeList = w->get<QComboBox>("cboFastlockMode");
        QCOMPARE(items(modeList), modes);
        QCOMPARE(modeList->currentText(), QStringLiteral("1"));
        // The mode list and the count field can be used exactly when fastlock is on.
        QCOMPARE(modeList->isEnabled(), fastlockOn);
        QCOMPARE(w->text("edtBasicFastlockCount"), count);
        QCOMPARE(w->field("edtBasicFastlockCount")->isEnabled(), fastlockOn);
        // The hidden flag is compared with the negated column, so one data value covers both the
        // shown and the removed field.
        QCOMPARE(w->field("edtBasicFastLockTime")->isHidden(), !timeShown);
        QCOMPARE(w->get("lblBasicFastLockTime")->isHidden(), !timeShown);
        QCOMPARE(w->get<QComboBox>("cboAdvPresRatio")->currentText(), prescaler);
        QCOMPARE(QStringList({w->text("edtAdvRefDivision"), w->text("edtAdvTotalDivide"),
                              w->text("edAdvNumDivide")}),
                 rba);

        // Of the three board buttons only "Send Lock Details" can be used.
        QVERIFY(w->button("btnSendLatches")->isEnabled());
        for (const char* name : {"btnUpdateFrequency", "btnShowMultiFreq"}) {
            QVERIFY2(w->button(name)->isVisible(), name);
            QVERIFY2(!w->button(name)->isEnabled(), name);
        }
        QVERIFY(w->get("jsbBasicFreqUpDown")->isEnabled());
        QVERIFY(w->get("tbsPageBasic")->isEnabled());
        QVERIFY(w->get("tbsPageAdvanced")->isEnabled());
    }

    void choosingCustom()
    {
        // Starts from a synthesizer so that its two tabs and the two extra buttons have something
        // to disappear from.
        QVERIFY(w->chooseChip(adf4110));
        QVERIFY(w->chooseChip(custom));
        QCOMPARE(w->visibleTabs(), QStringList({"tbsCUSYNTHRegisters"}));
        QVERIFY(w->get("tbsCUSYNTHRegisters")->isVisible());
        QVERIFY(w->button("btnSendLatches")->isEnabled());
        QVERIFY(w->button("btnUpdateFrequency")->isHidden());
        QVERIFY(w->button("btnShowMultiFreq")->isHidden());
        QVERIFY(w->get<QScrollArea>("sbxCustomRegisters")->widget() ==
                w->get("sbxCustomRegistersContents"));
        // The notice across the top, the panel with the headings and the rows below it.
        const QRect notice = w->get("lblCustomWarning")->geometry();
        // Rebuilds the rectangle with height 41 and leaves the rest as it is, so this line tests
        // the height alone. The panel below must then start at y 41, with no gap.
        QCOMPARE(QRect(notice.topLeft(), QSize(notice.width(), 41)), notice);
        QCOMPARE(notice.width(), w->get("tbsCUSYNTHRegisters")->width());
        QCOMPARE(w->get("pnlCusRegisters")->y(), 41);

        // With no rows, a send clears the log and puts nothing on the port.
        w->link.clear();
        w->click("btnSendLatches");
        QVERIFY(w->logLines().isEmpty());
        QVERIFY(w->link.events().empty());
    }

    void switchingChipsKeepsTheUsersSettings()
    {
        QVERIFY(w->chooseChip(adf4110));
        // Type and leave: leaving the entry runs the plan. The later expectations follow from
        // these two values, 20 MHz and 760 MHz.
        w->enter("edtBasicRefFreq", "20");
        w->enter("edtBasicOutputFreq", "760");
        auto* antiBacklash = w->get<QComboBox>("cboBasicAntiBackSlash");
        auto* current1 = w->get<QComboBox>("cboBasicCPCurrent1");
        auto* current2 = w->get<QComboBox>("cboBasicCPCurrent2");
        antiBacklash->setCurrentIndex(2);
        current1->setCurrentIndex(3);
        current2->setCurrentIndex(0);
        w->click("btnSendLatches");
        // Makes sure that there is something in the log, since the next choice of a chip is
        // expected to empty it.
        QVERIFY(!w->logLines().isEmpty());

        QVERIFY(w->chooseChip(lmx2326));
        QVERIFY(w->logLines().isEmpty());
        // Goes by way of LMX2326, which switches fastlock on and sets the count to 63. Back in the
        // ADF4110-like set-up both have to be off and "0" again, while the user's own entries
        // stay.
        QVERIFY(w->chooseChip(trf3270));

        QCOMPARE(w->text("edtBasicRefFreq"), QStringLiteral("20"));
        QCOMPARE(w->text("edtBasicChanFreq"), QStringLiteral("50"));
        QCOMPARE(w->text("edtBasicOutputFreq"), QStringLiteral("760"));
        QCOMPARE(antiBacklash->currentIndex(), 2);
        QCOMPARE(current1->currentText(), QStringLiteral("3"));
        QCOMPARE(current2->currentText(), QStringLiteral("0"));
        QVERIFY(!w->get<QCheckBox>("chkBasicFastlock")->isChecked());
        QCOMPARE(w->text("edtBasicFastlockCount"), QStringLiteral("0"));
        // Computed from the kept entries: 20000 / 50 = 400, and 760000 / 50 = 15200 = 950 * 16 +
        // 0.
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("400"));
        QCOMPARE(w->text("edtAdvTotalDivide"), QStringLiteral("950"));
        QCOMPARE(w->text("edAdvNumDivide"), QStringLiteral("0"));
    }

    void sendLockDetails_data()
    {
        QTest::addColumn<int>("chip");
        QTest::newRow("ADF4110 family") << adf4110;
        QTest::newRow("LMX2326") << lmx2326;
        QTest::newRow("TRF3270") << trf3270;
    }

    void sendLockDetails()
    {
        QFETCH(int, chip);
        QVERIFY(w->chooseChip(chip));
        // A line that must be gone once the send starts; the hook below would otherwise collect
        // it.
        w->get<QPlainTextEdit>("mmoBasicOutput")->appendPlainText("left over");
        w->link.clear();

        // While the words go out, the entries are locked and the log starts empty.
        QStringList busy;
        // Runs inside the click, while the port is being written. It gathers the names of controls
        // that are still enabled and lines already in the log, so an empty list means that
        // everything was locked and cleared in time. That the hook had a write to run on follows
        // from the words compared further down.
        w->link.atNextWrite = [&] {
            for (const char* name : {"btnSendLatches", "btnUpdateFrequency", "btnShowMultiFreq",
                                     "jsbBasicFreqUpDown", "tbsPageBasic", "tbsPageAdvanced"})
                if (w->get(name)->isEnabled())
                    busy << name;
            busy << w->logLines();
        };
        w->click("btnSendLatches");
        QCOMPARE(busy, QStringList());

        const Latches latches = expectedLatches(chip, fieldsAfterChoice(chip));
        // The order on the port matters: initialization word, then reference word, then N word.
        // The log must show the same three.
        const QStringList words =
            lines({latches.initLatch, latches.referenceLatch, latches.nLatch});
        QCOMPARE(decodedWords(), words);
        QCOMPARE(w->logLines(), words);
        // The same six controls that were locked during the writes have to be usable again.
        for (const char* name : {"btnSendLatches", "btnUpdateFrequency", "btnShowMultiFreq",
                                 "jsbBasicFreqUpDown", "tbsPageBasic", "tbsPageAdvanced"})
            QVERIFY2(w->get(name)->isEnabled(), name);
    }

    void updateFreqSendsTheNLatchAlone()
    {
        QVERIFY(w->chooseChip(adf4110));
        // After a chip has been chosen the update button is still disabled; a full send enables
        // it. This click is therefore needed before the update can be pressed.
        w->click("btnSendLatches");
        const QStringList sent = w->logLines();
        w->link.clear();

        w->click("btnUpdateFrequency");

        const Latches latches = expectedLatches(adf4110, fieldsAfterChoice(adf4110));
        QCOMPARE(decodedWords(), lines({latches.nLatch}));
        // The update adds to the log where a send starts it afresh, so the three lines from before
        // stay in front of the header.
        QCOMPARE(w->logLines(),
                 sent + QStringList({"--- Setting New Freq ---"}) + lines({latches.nLatch}));
        QVERIFY(w->button("btnUpdateFrequency")->isEnabled());
        QVERIFY(w->button("btnSendLatches")->isEnabled());
    }

    void leavingAFieldRecomputes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected"); // name=text pairs

        // 760000 / 50 = 15200, which is 950 * 16 with nothing left for A.
        QTest::newRow("output frequency, also into both hop fields")
            << "tbsPageBasic"
            << "edtBasicOutputFreq"
            << "760"
            << QStringList({"edtAdvTotalDivide=950", "edAdvNumDivide=0", "edtAdvRefDivision=200",
                            "edtMultiFreq1=760", "edtMultiFreq2=760"});
        // 750030 / 50 is 15000.6. The fraction is dropped, so the counters stay at 937 and 8, and
        // neither the output field nor the hop field is rounded to the raster.
        QTest::newRow("output off the raster keeps its text")
            << "tbsPageBasic"
            << "edtBasicOutputFreq"
            << "750.030"
            << QStringList({"edtBasicOutputFreq=750.030", "edtAdvTotalDivide=937",
                            "edAdvNumDivide=8", "edtMultiFreq1=750.030"});
        // 10000 / 30 is cut to 333, and 750000 / 30 = 25000 = 1562 * 16 + 8.
        QTest::newRow("channel spacing")
            << "tbsPageBasic"
            << "edtBasicChanFreq"
            << "30"
            << QStringList({"edtAdvRefDivision=333", "edtAdvTotalDivide=1562", "edAdvNumDivide=8"});
        // An empty text is accepted without a message box; cleanup() would fail the case if one
        // had appeared.
        QTest::newRow("empty channel spacing")
            << "tbsPageBasic"
            << "edtBasicChanFreq"
            << ""
            << QStringList({"edtAdvRefDivision=3", "edtAdvTotalDivide=0", "edAdvNumDivide=0"});
        QTest::newRow("reference frequency") << "tbsPageBasic"
                                             << "edtBasicRefFreq"
                                             << "20" << QStringList({"edtAdvRefDivision=400"});
        // From here on the plan runs the other way, from the counters to the frequencies: 937 * 16
        // + 20 = 15012 channels of 50 kHz give 750.600. An A of 20 is above the prescaler of 16
        // and is still left as typed.
        QTest::newRow("A counter at or above P")
            << "tbsPageAdvanced"
            << "edAdvNumDivide"
            << "20"
            << QStringList(
                   {"edtBasicOutputFreq=750.600", "edtBasicRefFreq=10.000", "edAdvNumDivide=20"});
        // 400 * 50 kHz makes a reference of 20.000. The output depends on B, A and the prescaler
        // and keeps its value, now written with three decimals.
        QTest::newRow("reference counter")
            << "tbsPageAdvanced"
            << "edtAdvRefDivision"
            << "400" << QStringList({"edtBasicRefFreq=20.000", "edtBasicOutputFreq=750.000"});
        // 938 * 16 + 8 = 15016 channels, or 750.800 MHz. The hop fields are not rewritten in this
        // direction and keep 750.
        QTest::newRow("B counter")
            << "tbsPageAdvanced"
            << "edtAdvTotalDivide"
            << "938" << QStringList({"edtBasicOutputFreq=750.800", "edtMultiFreq1=750"});
    }

    void leavingAFieldRecomputes()
    {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);

        QVERIFY(w->chooseChip(adf4110));
        w->showPage(qPrintable(page));
        w->enter(qPrintable(field), typed);
        for (const QString& pair : expected) {
            const QStringList nameText = pair.split(QLatin1Char('='));
            // Compares the whole name=text pair, so a failure shows which field was wrong.
            QCOMPARE(nameText[0] + "=" + w->text(qPrintable(nameText[0])), pair);
        }
    }

    void everyLossOfFocusRecomputes()
    {
        QVERIFY(w->chooseChip(adf4110));
        w->showPage("tbsPageBasic");
        QTest::mouseClick(w->field("edtBasicRefFreq"), Qt::LeftButton);
        // A marker: no text is typed into the reference entry, so only a recomputation on leaving
        // can bring the 200 back.
        w->field("edtAdvRefDivision")->setText("1");
        w->leave();
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("200"));

        // The lists re-run the plan on leaving, and the prescaler on a change too.
        w->field("edtAdvRefDivision")->setText("1");
        auto* antiBacklash = w->get<QComboBox>("cboBasicAntiBackSlash");
        // Gives the list the focus without opening its popup, which would be a focus change of its
        // own.
        antiBacklash->setFocus(Qt::TabFocusReason);
        w->leave();
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("200"));

        w->showPage("tbsPageAdvanced");
        auto* prescaler = w->get<QComboBox>("cboAdvPresRatio");
        prescaler->setFocus(Qt::TabFocusReason);
        // One step down changes 16 to 32 and recomputes at once, before the list is left. The
        // 15000 channels then split into 468 and 24.
        QTest::keyClick(prescaler, Qt::Key_Down);
        QCOMPARE(prescaler->currentText(), QStringLiteral("32"));
        QCOMPARE(w->text("edtAdvTotalDivide"), QStringLiteral("468"));
        QCOMPARE(w->text("edAdvNumDivide"), QStringLiteral("24"));
        // Still the short form 750, not 750.000: the change of prescaler ran the plan from the
        // frequencies and did not write the output back.
        QCOMPARE(w->text("edtBasicOutputFreq"), QStringLiteral("750"));
    }

    // Another window taking the activation, a popup, or the menu bar (Alt alone) takes the
    // focus for a while and gives it back: that is no leaving, for the plan's fields and the custom hex entries
    // alike. Leaving afterwards still is.
    void focusMovesThatAreNoLeaving_data()
    {
        QTest::addColumn<bool>("hexEntry");
        QTest::addColumn<QString>("away");
        // Two kinds of entry times three ways to lose the focus make six cases.
        for (const bool hexEntry : {false, true})
            for (const char* away : {"another window", "a popup", "the menu bar"})
                QTest::addRow("%s, %s", hexEntry ? "custom hex entry" : "plan field", away)
                    << hexEntry << QString::fromLatin1(away);
    }

    void focusMovesThatAreNoLeaving()
    {
        QFETCH(bool, hexEntry);
        QFETCH(QString, away);

        QLineEdit* entry = nullptr;
        // What leaving the entry would rewrite, and how it reads until then.
        QLineEdit* follower = nullptr;
        QString untouched;
        QString afterLeaving;
        if (hexEntry) {
            QVERIFY(w->chooseChip(custom));
            w->click("SpeedButton2");
            QWidget* area = w->get("sbxCustomRegistersContents");
            // One pixel inside the first row's hex entry, which starts at (341, 8). The binary
            // entry is found the same way from (3, 8).
            entry = qobject_cast<QLineEdit*>(area->childAt(342, 9));
            follower = qobject_cast<QLineEdit*>(area->childAt(4, 9));
            QVERIFY(entry && follower);
            QTest::mouseClick(entry, Qt::LeftButton);
            QTest::keyClicks(entry, "FF");
            untouched = follower->text();
            // FF at the row's initial length of 24: sixteen zeros and eight ones.
            afterLeaving = QStringLiteral("000000000000000011111111");
        } else {
            QVERIFY(w->chooseChip(adf4110));
            entry = w->field("edtBasicRefFreq");
            follower = w->field("edtAdvRefDivision");
            QTest::mouseClick(entry, Qt::LeftButton);
            untouched = QStringLiteral("1");
            // The reference text is not changed, so a recomputation would give the same 200 as
            // before. The marker makes it visible.
            follower->setText(untouched);
            afterLeaving = QStringLiteral("200");
        }
        QVERIFY(entry->hasFocus());

        if (away == "the menu bar") {
            // Alt pressed and released alone puts the focus on the menu bar; Escape gives it
            // back.
            QTest::keyClick(entry, Qt::Key_Alt);
            QTRY_VERIFY(!entry->hasFocus());
            // Escape is sent to whatever holds the focus now, since the entry has lost it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (away == "a popup") {
            // The entry's own context menu, opened and closed again.
            const std::unique_ptr<QMenu> menu(entry->createStandardContextMenu());
            menu->popup(entry->mapToGlobal(QPoint(4, 4)));
            QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
            QTest::keyClick(menu.get(), Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            // The offscreen platform leaves no focus window behind a closed popup.
            w->form.activateWindow();
        } else {
            // Lives in this block only. When it is destroyed at the closing brace, the activation
            // can go back to the form, which the next check waits on.
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        QVERIFY(w->active());
        QTRY_COMPARE(QApplication::focusWidget(), entry);
        QCOMPARE(follower->text(), untouched);

        // A real leaving must still work after the interruption: it is not enough that the
        // recomputation was held back.
        w->leave();
        QCOMPARE(follower->text(), afterLeaving);
    }

    // "&Send Lock Details" and the menu "&Settings" share Alt+S: the button takes it while it
    // can be used, every time; without it the menu opens.
    void altSPressesSendWhileItCanBeUsed()
    {
        auto* settings = w->get<QMenu>("mnuSettings");
        QVERIFY(w->active());
        // With no chip chosen the send button is disabled, so the key falls to the menu.
        QTest::keyClick(&w->form, Qt::Key_S, Qt::AltModifier);
        QVERIFY(QTest::qWaitFor([settings] { return settings->isVisible(); }));
        settings->close();
        QVERIFY(w->link.events().empty());

        QVERIFY(w->chooseChip(adf4110));
        const QStringList words =
            lines({expectedLatches(adf4110, fieldsAfterChoice(adf4110)).initLatch});
        // Pressed twice because Qt can treat a key shared by two owners as ambiguous and pass it
        // around in turn. The second press also shows that the key survives the lock and unlock of
        // the first send.
        for (int press = 1; press <= 2; ++press) {
            w->link.clear();
            QTest::keyClick(&w->form, Qt::Key_S, Qt::AltModifier);
            // Three words are one full send; the retry allows for a click that is carried out
            // after the key event.
            QTRY_COMPARE(decodedWords().size(), 3);
            QCOMPARE(decodedWords().front(), words.front());
            QVERIFY(!settings->isVisible());
        }
    }

    void noSynthesizerComputesNothing_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QStringList>("log"); // after an update
        QTest::newRow("no chip: the update does nothing") << -1 << QStringList();
        // The header is written before it is known that there is no word to send, so the log gets
        // one line and the port none.
        QTest::newRow("Custom: the update logs its header and sends nothing")
            << custom << QStringList({"--- Setting New Freq ---"});
    }

    void noSynthesizerComputesNothing()
    {
        QFETCH(int, chip);
        QFETCH(QStringList, log);
        // The synthesizer pages are hidden; the handlers themselves must not touch them.
        if (chip >= 0)
            QVERIFY(w->chooseChip(chip));
        // These values would give B = 950 and a reference of 20 if either direction of the plan
        // ran. The unchanged texts below show that neither did.
        w->field("edtBasicOutputFreq")->setText("760");
        w->field("edtAdvRefDivision")->setText("400");
        w->form.processCalculationsFreq();
        w->form.processCalculationsDiv();
        w->form.edtBasicOutputFreqExit();
        QCOMPARE(w->text("edtAdvTotalDivide"), QStringLiteral("937"));
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("400"));
        QCOMPARE(w->text("edtBasicRefFreq"), QStringLiteral("10"));
        QCOMPARE(w->text("edtBasicOutputFreq"), QStringLiteral("760"));

        // Called directly, because the buttons for these actions are hidden or disabled in these
        // two states and could not be clicked.
        w->form.updateJustFrequency();
        QCOMPARE(w->logLines(), log);
        w->form.btnSendLatchesClick();
        QVERIFY(w->link.events().empty());
    }

    void spinButtonStepsOneChannel_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("a");
        // One channel is 50 kHz. Up makes 15001 channels, 937 * 16 + 9, and down makes 14999, 937
        // * 16 + 7.
        QTest::newRow("up, ADF4110 family") << adf4110 << true << "750.050"
                                            << "9";
        QTest::newRow("down, ADF4110 family") << adf4110 << false << "749.950"
                                              << "7";
        // 15001 - 468 * 32 = 25.
        QTest::newRow("up, LMX2326") << lmx2326 << true << "750.050"
                                     << "25";
    }

    void spinButtonStepsOneChannel()
    {
        QFETCH(int, chip);
        QFETCH(bool, up);
        QFETCH(QString, output);
        QFETCH(QString, a);

        QVERIFY(w->chooseChip(chip));
        // A marker in a hop field. Leaving the output entry would copy the frequency there; a step
        // must not.
        w->field("edtMultiFreq1")->setText("1");
        QTest::mouseClick(w->field("edtBasicOutputFreq"), Qt::LeftButton);
        w->link.clear();

        auto* spin = w->get<SpinButton>("jsbBasicFreqUpDown");
        // The button's upper half steps up and its lower half steps down, so the click is placed 3
        // pixels from the matching edge.
        const QPoint half(spin->width() / 2, up ? 3 : spin->height() - 3);
        QTest::mouseClick(spin, Qt::LeftButton, {}, half);

        QCOMPARE(w->text("edtBasicOutputFreq"), output);
        QCOMPARE(w->text("edAdvNumDivide"), a);
        // The step changes the output and A only. B stays because A remains between 0 and the
        // prescaler, so the other expected fields can be taken over.
        SynthFields fields = fieldsAfterChoice(chip);
        fields.output = output.toStdString();
        fields.aCounter = a.toStdString();
        const Latches latches = expectedLatches(chip, fields);
        QCOMPARE(decodedWords(), lines({latches.nLatch}));
        QCOMPARE(w->logLines(),
                 QStringList({"--- Setting New Freq ---"}) + lines({latches.nLatch}));
        // After one step the update and the toggle can be used.
        QVERIFY(w->button("btnUpdateFrequency")->isEnabled());
        QVERIFY(w->button("btnShowMultiFreq")->isEnabled());
        // The step leaves the hop fields alone, and the field keeps the focus.
        QCOMPARE(w->text("edtMultiFreq1"), QStringLiteral("1"));
        QCOMPARE(QApplication::focusWidget(), w->get("edtBasicOutputFreq"));
    }

    void aStepWhoseRecalculationFailsSendsNothing()
    {
        QVERIFY(w->chooseChip(adf4110));
        // The second character is the letter O. It has to be pasted, since the key filter would
        // discard it when typed.
        QApplication::clipboard()->setText("5O");
        QLineEdit* channel = w->field("edtBasicChanFreq");
        QTest::mouseClick(channel, Qt::LeftButton);
        channel->selectAll();
        // Calls the slot directly, as Ctrl+V is discarded by the same filter.
        channel->paste();
        w->link.clear();
        QStringList lockedAtReport;
        // Runs when the message box appears. The window has to be unlocked by then, so a control
        // that is still disabled is noted by name.
        w->boxes.whenShown = [&] {
            for (const char* name : {"btnSendLatches", "btnUpdateFrequency", "btnShowMultiFreq",
                                     "jsbBasicFreqUpDown", "tbsPageBasic", "tbsPageAdvanced"})
                if (!w->get(name)->isEnabled())
                    lockedAtReport << name;
        };

        auto* spin = w->get<SpinButton>("jsbBasicFreqUpDown");
        // The spin button takes no focus, so the bad channel entry is not left by this click. The
        // step itself is the first to read it, which explains the single box.
        QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 3));

        // The step's own reading gave up quietly at the channel: the output is rewritten
        // unchanged. The plan then meets the channel text and nothing goes to the port.
        QCOMPARE(w->text("edtBasicOutputFreq"), QStringLiteral("750.000"));
        const auto boxes = w->boxes.take();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].text, QStringLiteral("'5O' is not a valid floating point value."));
        QCOMPARE(lockedAtReport, QStringList());
        QVERIFY(w->link.events().empty());
        QVERIFY(w->logLines().isEmpty());
        QVERIFY(w->active());
        // The focus must return to the entry once the box is gone, so that the user can mend the
        // text at once.
        QTRY_COMPARE(QApplication::focusWidget(), channel);
    }

    void keyFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before"); // the text that is selected and typed over
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        // The second point is discarded and the digits after it are kept, which gives 1.23.
        QTest::newRow("one point in a decimal field") << "edtBasicRefFreq"
                                                      << ""
                                                      << "1.2.3"
                                                      << "1.23";
        // The filter looks at the whole text, selection included. It finds a point in "7.5" and
        // discards the key, so the selected text is not replaced either.
        QTest::newRow("a point can't replace a selected point") << "edtBasicOutputFreq"
                                                                << "7.5"
                                                                << "."
                                                                << "7.5";
        // Keys are judged one at a time: the digits 1, 2 and 5 get through, and signs, the blank
        // and letters, the E of an exponent too, are dropped.
        QTest::newRow("signs, blanks and letters discarded") << "edtBasicChanFreq"
                                                             << ""
                                                             << "-1+2 x5E"
                                                             << "125";
        // Backspace passes the filter and removes the 3, after which the 4 is added.
        QTest::newRow("backspace kept") << "edtBasicOutputFreq"
                                        << ""
                                        << "123\b4"
                                        << "124";
        QTest::newRow("fastlock fields are decimal") << "edtBasicFastlockCount"
                                                     << ""
                                                     << "6.3"
                                                     << "6.3";
        QTest::newRow("no point in an integer field") << "edtAdvRefDivision"
                                                      << ""
                                                      << "1.5"
                                                      << "15";
        QTest::newRow("integer field discards letters") << "edAdvNumDivide"
                                                        << ""
                                                        << "a7-"
                                                        << "7";
    }

    void keyFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        // LMX2326 is chosen because it enables the fastlock count field; with the ADF4110 family
        // that field could not be typed into.
        QVERIFY(w->chooseChip(lmx2326));
        // The field must be on the visible page to take clicks and keys, and its name tells which
        // page that is.
        w->showPage(field.startsWith("edtBasic") ? "tbsPageBasic" : "tbsPageAdvanced");
        if (!before.isEmpty())
            w->field(qPrintable(field))->setText(before);
        // Types over what the field holds. An empty "before" therefore stands for the field's own
        // start text being replaced, not for an empty field.
        w->typeInto(qPrintable(field), keys);
        QCOMPARE(w->text(qPrintable(field)), expected);
    }

    // The field would type the character of an Alt or Meta combination that is no
    // accelerator; the filter sees it like any other typed character.
    void altAndMetaCombinationsAreFiltered()
    {
        QVERIFY(w->chooseChip(adf4110));
        QLineEdit* edit = w->field("edtBasicOutputFreq");
        w->typeInto("edtBasicOutputFreq", "7.5");
        // Four combinations that would leave a trace if they got through: two letters, a sign and
        // a second point.
        QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(edit, Qt::Key_Minus, Qt::AltModifier);
        QTest::keyClick(edit, Qt::Key_Period, Qt::AltModifier);
        QTest::keyClick(edit, Qt::Key_Q, Qt::MetaModifier);
        QCOMPARE(edit->text(), QStringLiteral("7.5"));
    }

    void shortcutsEnterAndEscapeAreDiscarded()
    {
        QVERIFY(w->chooseChip(adf4110));
        QLineEdit* edit = w->field("edtBasicOutputFreq");
        w->typeInto("edtBasicOutputFreq", "75");
        // A digit, so that the filter would have no objection to the pasted text. If Ctrl+V
        // worked, the 9 would show up in the field.
        QApplication::clipboard()->setText("9");
        QSignalSpy returns(edit, &QLineEdit::returnPressed);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // Select all followed by cut would empty the field if the two shortcuts were let through.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QStringLiteral("75"));
        QCOMPARE(returns.count(), 0);
        // Keys that type no character still work.
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QStringLiteral("5"));
    }

    void pastedBadTextIsReportedAndWhatWasWrittenStands()
    {
        QVERIFY(w->chooseChip(adf4110));
        // A marker that shows how far the plan came: B is rewritten to 937 before the bad
        // reference text stops the run.
        w->field("edtAdvTotalDivide")->setText("1");
        QApplication::clipboard()->setText("1O");
        QLineEdit* reference = w->field("edtBasicRefFreq");
        // Gives the entry the focus first, so that the later leave() is a leaving of this field
        // and sets off the plan.
        QTest::mouseClick(reference, Qt::LeftButton);
        reference->selectAll();
        reference->paste();
        w->leave();

        const auto boxes = w->boxes.take();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].text, QStringLiteral("'1O' is not a valid floating point value."));
        QCOMPARE(boxes[0].title, windowCaption);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // B and A come before the reference is read; R stays.
        QCOMPARE(w->text("edtAdvTotalDivide"), QStringLiteral("937"));
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("200"));
        QCOMPARE(reference->text(), QStringLiteral("1O"));

        // The window stays usable: mend the text and send. Going back to it leaves the
        // channel field, whose plan meets the bad reference once more.
        w->enter("edtBasicRefFreq", "20");
        // The box is expected here, and taking it keeps cleanup() from failing the test.
        QCOMPARE(w->boxes.take().size(), size_t(1));
        // 20000 / 50 = 400, so the plan now runs to its end.
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("400"));
        w->click("btnSendLatches");
        QCOMPARE(w->logLines().size(), 3);
    }

    void aChoiceWithABadTextUnlocksAndSetsUpTheFamily()
    {
        QVERIFY(w->chooseChip(adf4110));
        QApplication::clipboard()->setText("abc");
        QLineEdit* output = w->field("edtBasicOutputFreq");
        // The text is pasted without a click into the entry, so the bad value is first read when
        // the next chip is chosen.
        output->selectAll();
        output->paste();

        QVERIFY(w->chooseChip(lmx2326));

        const auto boxes = w->boxes.take();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].text, QStringLiteral("'abc' is not a valid floating point value."));
        QCOMPARE(w->visibleTabs(), QStringList({"tbsPageBasic", "tbsPageAdvanced"}));
        QVERIFY(w->get("tbsPageBasic")->isEnabled());
        QVERIFY(w->get("jsbBasicFreqUpDown")->isEnabled());
        QVERIFY(w->button("btnSendLatches")->isEnabled());
        // These two are still disabled after the choice, as after any choice of a synthesizer; the
        // failed plan makes no difference to them.
        QVERIFY(!w->button("btnUpdateFrequency")->isEnabled());
        QVERIFY(!w->button("btnShowMultiFreq")->isEnabled());
        // The list, count and hidden time field belong to LMX2326, so the family's set-up was
        // finished although the plan could not be computed.
        QCOMPARE(items(w->get<QComboBox>("cboFastlockMode")), QStringList({"1", "2", "3", "4"}));
        QCOMPARE(w->text("edtBasicFastlockCount"), QStringLiteral("63"));
        QVERIFY(w->field("edtBasicFastLockTime")->isHidden());
        QCOMPARE(output->text(), QStringLiteral("abc"));

        w->enter("edtBasicOutputFreq", "750");
        QCOMPARE(w->text("edtAdvTotalDivide"), QStringLiteral("468"));
    }

    void aFailingPortIsReportedAfterUnlocking_data()
    {
        QTest::addColumn<QString>("command");
        // Counted from 0, starting at the click under test.
        QTest::addColumn<int>("failingWrite");
        // How many lines the log holds after the failure: a word is logged once it is out, while
        // the update's header is logged before its first write.
        QTest::addColumn<int>("loggedLines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString noPort = "No parallel port answers at 0x378";
        const QString permission = "No permission for /dev/parport0. Join the group lp.";
        // Write 86 lies in the second word, so one word is complete and logged. The report adds a
        // full stop to a message that has none.
        QTest::newRow("send, in the second word")
            << "btnSendLatches" << adf4110WordWrites + 10 << 1 << noPort << noPort + ".";
        QTest::newRow("send, at the first write")
            << "btnSendLatches" << 0 << 0 << noPort << noPort + ".";
        QTest::newRow("update, at the first write")
            << "btnUpdateFrequency" << 0 << 1 << noPort << noPort + ".";
        QTest::newRow("a message ending in a point gets no second one")
            << "btnSendLatches" << 0 << 0 << permission << permission;
    }

    void aFailingPortIsReportedAfterUnlocking()
    {
        QFETCH(QString, command);
        QFETCH(int, failingWrite);
        QFETCH(int, loggedLines);
        QFETCH(QString, message);
        QFETCH(QString, shown);

        QVERIFY(w->chooseChip(adf4110));
        // The update button can be used only after a send. That send works normally, because the
        // failure is set up later.
        if (command == "btnUpdateFrequency")
            w->click("btnSendLatches");
        // Removes the lines of the preparing send, so that the counts in the data rows hold for
        // both commands.
        w->get<QPlainTextEdit>("mmoBasicOutput")->clear();
        // The port counts its writes from the start of the test. The writes already seen are added
        // so that the failure hits the command below and not a position that has passed.
        w->link.failOnWrite(w->link.writesSeen() + static_cast<std::size_t>(failingWrite),
                            message.toStdString());
        QStringList lockedAtReport;
        w->boxes.whenShown = [&] {
            for (const char* name : {"btnSendLatches", "btnUpdateFrequency", "btnShowMultiFreq",
                                     "jsbBasicFreqUpDown", "tbsPageBasic", "tbsPageAdvanced"})
                if (!w->get(name)->isEnabled())
                    lockedAtReport << name;
        };

        w->click(qPrintable(command));

        const auto boxes = w->boxes.take();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].text, shown);
        QCOMPARE(boxes[0].title, windowCaption);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(lockedAtReport, QStringList());
        QCOMPARE(w->logLines().size(), loggedLines);
        if (loggedLines > 0 && command == "btnSendLatches")
            QCOMPARE(w->logLines().front(),
                     QString::fromStdString(
                         expectedLatches(adf4110, fieldsAfterChoice(adf4110)).initLatch));
        // The header stays in the log even though no word followed it.
        if (command == "btnUpdateFrequency")
            QCOMPARE(w->logLines(), QStringList({"--- Setting New Freq ---"}));
    }

    void portAddressMenu_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("customText");
        QTest::addColumn<int>("address");
        // 0x278 is the address behind the second radio button.
        QTest::newRow("LPT2") << "rdoPort2"
                              << "" << 0x278;
        // The entry is read as hexadecimal: "3BC" becomes 0x3BC.
        QTest::newRow("another address") << "rdoPortCustom"
                                         << "3BC" << 0x3BC;
        QTest::newRow("cancelled") << "btnCancel"
                                   << "" << 888;
        // All 32 bits set is -1 in a signed 32-bit number, and the form keeps its old address for
        // it.
        QTest::newRow("negative, left as it was") << "rdoPortCustom"
                                                  << "FFFFFFFF" << 888;
        QTest::newRow("zero, left as it was") << "result 0"
                                              << "" << 888;
    }

    void portAddressMenu()
    {
        QFETCH(QString, choice);
        QFETCH(QString, customText);
        QFETCH(int, address);
        QVERIFY(w->chooseChip(adf4110));

        int shownPort = 0;
        QObject* owner = nullptr;
        // Has to be set up before the menu is used: the dialog is modal, so the key press below
        // doesn't return until this function has closed it. The variables above are captured by
        // reference and read after that.
        answerNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmSelectPort*>(modal);
            // Another kind of dialog leaves shownPort at 0, which the comparison with 888 then
            // reports.
            if (!dialog)
                return;
            shownPort = dialog->currentPort;
            owner = dialog->parent();
            // A failing QVERIFY would only leave this function with the dialog still open, so a
            // warning is given and the work goes on.
            if (!QTest::qWaitForWindowActive(dialog))
                qWarning("the port dialog never became active");
            // On the radio button's circle, on the middle of a push button.
            const auto click = [dialog](const QString& name) {
                auto* button = dialog->findChild<QAbstractButton*>(name);
                const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
                // A radio button reacts on its circle and label, and the middle of a wide one can
                // lie beyond both. The point 7 pixels from the left is on the circle.
                QTest::mouseClick(button, Qt::LeftButton, {},
                                  radio ? QPoint(7, button->height() / 2)
                                        : button->rect().center());
            };
            if (choice.startsWith("result ")) {
                // A result the dialog's own controls can't give: past its refusal of 0.
                dialog->QDialog::done(choice.mid(7).toInt());
                return;
            }
            click(choice);
            if (!customText.isEmpty()) {
                // Typed after the radio button has been clicked, so the entry for another address
                // is the chosen one by then.
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("edtCustomPort"));
                edit->selectAll();
                QTest::keyClicks(edit, customText);
            }
            // Cancel has already closed the dialog, so there is no Ok to press in that case.
            if (choice != "btnCancel")
                click(QStringLiteral("btnOk"));
        });
        QVERIFY(w->active());
        auto* bar = w->get<QMenuBar>("mmuMainMenu");
        auto* settings = w->get<QMenu>("mnuSettings");
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(settings->menuAction()).center());
        QVERIFY(QTest::qWaitFor([settings] { return settings->isVisible(); }));
        // A is the underlined letter of "Port &Address" and picks that item while the menu is
        // open.
        QTest::keyClick(settings, Qt::Key_A);

        QCOMPARE(shownPort, 888);
        QCOMPARE(owner, &w->form);
        QCOMPARE(w->form.portAddress(), address);
        // The form must not keep the dialog once it has been answered, or each use of the menu
        // would leave one more behind.
        QVERIFY(w->form.findChildren<TfrmSelectPort*>().isEmpty());
        // Nothing is sent when the address changes, and nothing else changes.
        QVERIFY(w->link.events().empty());
        QCOMPARE(w->form.selectedChip(), adf4110);

        w->click("btnSendLatches");
        // The words are decoded relative to the new address, and the first recorded write is
        // compared with it directly. In the cases that keep 888 this shows that the old address is
        // still used.
        QCOMPARE(decodedWords(address).size(), 3);
        QCOMPARE(w->link.events().front().address, address);
    }

    void aboutMenu()
    {
        QObject* owner = nullptr;
        bool isAboutBox = false;
        // trigger() runs the dialog and returns when it is closed, so the answer has to be waiting
        // beforehand.
        answerNextModal([&](QWidget* modal) {
            isAboutBox = qobject_cast<TAboutBox*>(modal) != nullptr;
            owner = modal->parent();
            // Closes whatever dialog came up, even a wrong one; otherwise trigger() would not
            // return and the test would hang.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        w->get<QAction>("mnuAbout")->trigger();
        QVERIFY(isAboutBox);
        QCOMPARE(owner, &w->form);
        QVERIFY(w->form.findChildren<TAboutBox*>().isEmpty());
    }

    void exitCommands_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Exit button") << false;
        QTest::newRow("Settings menu") << true;
    }

    void exitCommands()
    {
        QFETCH(bool, fromMenu);
        QVERIFY(w->chooseChip(adf4110));
        if (fromMenu)
            w->get<QAction>("mnuExit")->trigger();
        else
            w->click("btnExit");
        // The window is closed but the form object still exists, since the fixture holds it until
        // cleanup().
        QVERIFY(!w->form.isVisible());
    }

    void activationRunsOnce()
    {
        QVERIFY(w->chooseChip(lmx2326));
        QWidget other;
        other.show();
        // Takes the activation away so that the form can be activated a second time. The set-up
        // done on the first activation must not run again, or the choice of LMX2326 and its pages
        // would be lost.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w->form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w->form));
        QCOMPARE(w->form.selectedChip(), lmx2326);
        QCOMPARE(w->visibleTabs(), QStringList({"tbsPageBasic", "tbsPageAdvanced"}));
        QVERIFY(w->button("btnSendLatches")->isEnabled());
    }

    void resizing()
    {
        const QRect exitBefore(w->get("btnExit")->mapTo(&w->form, QPoint()),
                               w->get("btnExit")->size());
        // The distances from the window's right and lower edges are noted before the change; the
        // Exit button must keep them. right() and bottom() are each one less than the true edge,
        // but equally so before and after.
        const int rightGap = w->form.width() - exitBefore.right();
        const int bottomGap = w->form.height() - exitBefore.bottom();
        const int grow = 200;
        w->form.resize(w->form.width() + grow, w->form.height() + 100);
        // Retries because the layout may follow the new size later. The width of 568 grows by the
        // full 200, and the geometry checks below depend on this having happened.
        QTRY_COMPARE(w->get("pnlStatus")->width(), 568 + grow);

        // The list is stretched by the extra width, while the buttons keep their size and move
        // right by the same amount.
        QCOMPARE(w->get("cboChipSelect")->geometry(), QRect(144, 3, 422 + grow, 21));
        QCOMPARE(w->get("btnShowMultiFreq")->geometry(), QRect(73 + grow, 5, 136, 25));
        QCOMPARE(w->get("btnUpdateFrequency")->geometry(), QRect(211 + grow, 5, 136, 25));
        QCOMPARE(w->get("btnSendLatches")->geometry(), QRect(349 + grow, 5, 136, 25));
        const QRect exitAfter(w->get("btnExit")->mapTo(&w->form, QPoint()),
                              w->get("btnExit")->size());
        QCOMPARE(w->form.width() - exitAfter.right(), rightGap);
        QCOMPARE(w->form.height() - exitAfter.bottom(), bottomGap);
        QVERIFY(w->get("pclPageInterface")->height() > 300);
    }
};

// Written out instead of using QTEST_MAIN because the window's fonts have to be registered after
// the application object exists and before the first window is built; inventory() asks the font
// database for them. The exit code is the number of failed tests that qExec() returns.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    registerWindowFonts();
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mainform.moc"
