// The two-frequency toggle: entering and leaving the mode, Start and End, and the hops that
// the timer's ticks make. Ticks are delivered one at a time through the timer's own
// connection, never by waiting for the timer.

#include "windowfixture.h"

#include "convert/PortIO.h"
#include "settings/SettingError.h"
#include "support/DecodeWords.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <memory>

namespace {

// The ADF4110-family N counter latch for the B and A counters as the latch carries them.
QString nLatch(int b, int a)
{
    return QString::fromStdString("001" + PortIO::intToBin(b, 12) + PortIO::intToBin(a, 5) + "01");
}

} // namespace

class MultiFreqTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enteringShowsOnlyTheHopPage();
    void hopSequence_data();
    void hopSequence();
    void leavingRestoresTheOutputAndSendsNothing();
    void phaseCarriesOver_data();
    void phaseCarriesOver();
    void enteringNeedsAWholeNumber_data();
    void enteringNeedsAWholeNumber();
    void recalculationErrorLeavesTheModeChanged();
    void tickErrorStopsHoppingBeforeItIsReported();
    void portFaultDuringATickKeepsTheModesButtons();
    void hopSpacing_data();
    void hopSpacing();
    void aSettingsFileOfAChipWaitsForTheModesEnd();

private:
    QString text(const char* name) const { return w->text(name); }
    void setText(const char* name, const QString& value) { w->field(name)->setText(value); }
    void click(const char* name) { w->click(name); }
    QWidget* get(const char* name) const { return w->get(name); }
    QStringList logLines() const { return w->logLines(); }
    QStringList sentWords() const;
    void tick();
    void checkOnState(bool hopping);

    std::unique_ptr<WindowFixture> w;
    QTimer* timer = nullptr;
};

// The ADF4110 family chosen and sent once (which makes "&Toggle Two Freq" usable), output 750,
// Frequency1 750, Frequency2 760, Hop Space 1000. The port record starts after the send.
void MultiFreqTest::init()
{
    w = std::make_unique<WindowFixture>();
    QVERIFY(w->start());
    timer = w->get<QTimer>("tmrMultiFreq");
    w->get<QComboBox>("cboChipSelect")->setCurrentIndex(0);
    click("btnSendLatches");
    QVERIFY(get("btnShowMultiFreq")->isEnabled());
    setText("edtMultiFreq1", QStringLiteral("750"));
    setText("edtMultiFreq2", QStringLiteral("760"));
    setText("edtMultiTimer", QStringLiteral("1000"));
    w->link.clear();
}

void MultiFreqTest::cleanup()
{
    QCOMPARE(w->boxes.take().size(), std::size_t{0}); // no error report unless a test takes it
    w.reset();
}

QStringList MultiFreqTest::sentWords() const
{
    QStringList words;
    for (const std::string& word : decodeWords(w->link.events(), w->form.portAddress()))
        words.append(QString::fromStdString(word));
    return words;
}

// One tick of the running timer, through the timer's connection to the window.
void MultiFreqTest::tick()
{
    QVERIFY(timer->isActive());
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

// In the mode: the hop page alone; chip list, "&Send Lock Details" and "&Update Freq"
// disabled; the toggle usable; Start and End as stopped or hopping.
void MultiFreqTest::checkOnState(bool hopping)
{
    QCOMPARE(w->visibleTabs(), QStringList{"tbsMultipleFreq"});
    QCOMPARE(w->pages()->currentWidget(), get("tbsMultipleFreq"));
    QVERIFY(!get("cboChipSelect")->isEnabled());
    QVERIFY(!get("btnSendLatches")->isEnabled());
    QVERIFY(!get("btnUpdateFrequency")->isEnabled());
    QVERIFY(get("btnShowMultiFreq")->isEnabled());
    QCOMPARE(get("btnMultiStart")->isEnabled(), !hopping);
    QCOMPARE(get("btnMultiEnd")->isEnabled(), hopping);
    QCOMPARE(timer->isActive(), hopping);
}

void MultiFreqTest::enteringShowsOnlyTheHopPage()
{
    click("btnShowMultiFreq");
    checkOnState(false);
    QCOMPARE(sentWords(), QStringList{});
}

void MultiFreqTest::hopSequence_data()
{
    QTest::addColumn<QString>("frequency2");
    QTest::addColumn<QStringList>("outputs");   // the output text after each tick
    QTest::addColumn<QStringList>("bCounters"); // "Total Divide P/P+1" after each tick
    QTest::addColumn<QStringList>("words");     // the one N latch each tick sends

    const QString at750 = nLatch(937, 8);
    QTest::newRow("from program start Frequency1 comes first, then they alternate")
        << "760" << QStringList{"750", "760", "750"} << QStringList{"937", "950", "937"}
        << QStringList{at750, nLatch(950, 0), at750};
    QTest::newRow("an empty Frequency2 counts as 0 MHz and is sent")
        << "" << QStringList{"750", "", "750"} << QStringList{"937", "0", "937"}
        << QStringList{at750, nLatch(3, 0), at750};
}

void MultiFreqTest::hopSequence()
{
    QFETCH(QString, frequency2);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, bCounters);
    QFETCH(QStringList, words);

    setText("edtMultiFreq2", frequency2);
    click("btnShowMultiFreq");
    click("btnMultiStart");
    checkOnState(true);
    QCOMPARE(timer->interval(), 1000);

    for (int i = 0; i < outputs.size(); ++i) {
        const QStringList logBefore = logLines();
        w->link.clear();
        tick();
        QCOMPARE(text("edtBasicOutputFreq"), outputs[i]);
        QCOMPARE(text("edtAdvTotalDivide"), bCounters[i]);
        QCOMPARE(sentWords(), QStringList{words[i]});
        QCOMPARE(logLines(), (logBefore + QStringList{"--- Setting New Freq ---", words[i]}));
        checkOnState(true);
    }
}

// Leaving puts the output frequency of the entry back, R, B and A follow it, and nothing is
// sent: the chip stays at the last hop.
void MultiFreqTest::leavingRestoresTheOutputAndSendsNothing()
{
    // The number read at entry comes back as plain decimal, not as the text it was read from.
    setText("edtBasicOutputFreq", QStringLiteral("0750"));
    setText("edtMultiFreq1", QStringLiteral("770"));
    click("btnShowMultiFreq");
    click("btnMultiStart");
    tick();
    tick();
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("760"));

    const QStringList logBefore = logLines();
    w->link.clear();
    click("btnShowMultiFreq");
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("750"));
    QCOMPARE(text("edtAdvRefDivision"), QStringLiteral("200"));
    QCOMPARE(text("edtAdvTotalDivide"), QStringLiteral("937"));
    QCOMPARE(text("edAdvNumDivide"), QStringLiteral("8"));
    QCOMPARE(w->link.events().size(), std::size_t{0});
    QCOMPARE(logLines(), logBefore);
    QVERIFY(!timer->isActive());
    QCOMPARE(w->visibleTabs(), (QStringList{"tbsPageBasic", "tbsPageAdvanced"}));
    QCOMPARE(w->pages()->currentWidget(), get("tbsPageBasic"));
    QVERIFY(get("cboChipSelect")->isEnabled());
    QVERIFY(get("btnSendLatches")->isEnabled());
    QVERIFY(get("btnUpdateFrequency")->isEnabled());
    QVERIFY(get("btnMultiStart")->isEnabled());
    QVERIFY(!get("btnMultiEnd")->isEnabled());
}

void MultiFreqTest::phaseCarriesOver_data()
{
    // Buttons clicked between the first tick and the next one.
    QTest::addColumn<QStringList>("interruption");

    QTest::newRow("End, then Start") << QStringList{"btnMultiEnd", "btnMultiStart"};
    QTest::newRow("End, leaving and re-entering the mode, then Start")
        << QStringList{"btnMultiEnd", "btnShowMultiFreq", "btnShowMultiFreq", "btnMultiStart"};
    QTest::newRow("leaving while hopping, re-entering, then Start")
        << QStringList{"btnShowMultiFreq", "btnShowMultiFreq", "btnMultiStart"};
}

void MultiFreqTest::phaseCarriesOver()
{
    QFETCH(QStringList, interruption);

    click("btnShowMultiFreq");
    click("btnMultiStart");
    tick();
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("750"));
    for (const QString& button : interruption)
        click(qPrintable(button));
    checkOnState(true);
    tick();
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("760"));
    tick();
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("750"));
}

void MultiFreqTest::enteringNeedsAWholeNumber_data()
{
    QTest::addColumn<QString>("output");

    QTest::newRow("three decimals, as the spin button writes") << "750.000";
    QTest::newRow("a fraction") << "750.5";
    QTest::newRow("an empty text") << "";
}

void MultiFreqTest::enteringNeedsAWholeNumber()
{
    QFETCH(QString, output);

    setText("edtBasicOutputFreq", output);
    click("btnShowMultiFreq");

    const auto shown = w->boxes.take();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, QStringLiteral("'%1' is not a valid integer value.").arg(output));
    QCOMPARE(text("edtBasicOutputFreq"), output);
    QCOMPARE(w->visibleTabs(), (QStringList{"tbsPageBasic", "tbsPageAdvanced"}));
    QCOMPARE(w->pages()->currentWidget(), get("tbsPageBasic"));
    QVERIFY(get("cboChipSelect")->isEnabled());
    QVERIFY(get("btnSendLatches")->isEnabled());
    QVERIFY(get("btnUpdateFrequency")->isEnabled());
    QVERIFY(get("btnMultiEnd")->isEnabled()); // as at start: entering would have disabled it
    QCOMPARE(w->link.events().size(), std::size_t{0});

    // Still off: with a whole number the next click enters the mode.
    setText("edtBasicOutputFreq", QStringLiteral("750"));
    click("btnShowMultiFreq");
    checkOnState(false);
}

// The plan is recomputed as the last step of entering and of leaving: a reference text that
// doesn't convert (pasted through the field's context menu) is reported once, and the change
// of mode has been made by then and stands.
void MultiFreqTest::recalculationErrorLeavesTheModeChanged()
{
    setText("edtBasicRefFreq", QStringLiteral("abc"));
    const QString error = QStringLiteral("'abc' is not a valid floating point value.");

    click("btnShowMultiFreq");
    auto shown = w->boxes.take();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, error);
    checkOnState(false);

    click("btnShowMultiFreq");
    shown = w->boxes.take();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, error);
    QCOMPARE(w->visibleTabs(), (QStringList{"tbsPageBasic", "tbsPageAdvanced"}));
    QCOMPARE(w->pages()->currentWidget(), get("tbsPageBasic"));
    QVERIFY(get("cboChipSelect")->isEnabled());
    QVERIFY(get("btnSendLatches")->isEnabled());
    QVERIFY(get("btnUpdateFrequency")->isEnabled());
    QCOMPARE(w->link.events().size(), std::size_t{0});
}

void MultiFreqTest::tickErrorStopsHoppingBeforeItIsReported()
{
    setText("edtMultiFreq2", QStringLiteral("abc"));
    setText("edtMultiTimer", QStringLiteral("1"));
    click("btnShowMultiFreq");
    click("btnMultiStart");
    tick();
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("750"));

    // The state that the error report finds while it is open.
    bool timerRanUnderTheBox = true;
    bool startUsable = false;
    bool endUsable = true;
    w->boxes.whenShown = [&] {
        timerRanUnderTheBox = timer->isActive();
        startUsable = get("btnMultiStart")->isEnabled();
        endUsable = get("btnMultiEnd")->isEnabled();
    };

    const QStringList logBefore = logLines();
    w->link.clear();
    tick();
    QCoreApplication::processEvents();

    const auto shown = w->boxes.take();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, QStringLiteral("'abc' is not a valid floating point value."));
    QVERIFY(!timerRanUnderTheBox);
    QVERIFY(startUsable);
    QVERIFY(!endUsable);
    checkOnState(false);
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("abc"));
    QCOMPARE(w->link.events().size(), std::size_t{0});
    QCOMPARE(logLines(), logBefore);

    // The phase moved on: Start again hops to Frequency1.
    click("btnMultiStart");
    tick();
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("750"));
    QCOMPARE(sentWords(), QStringList{nLatch(937, 8)});
}

// A port that fails while a hop sends: the hopping stops, one report, and the mode keeps
// "&Send Lock Details" and "&Update Freq" disabled although the update unlocked the entries.
void MultiFreqTest::portFaultDuringATickKeepsTheModesButtons()
{
    click("btnShowMultiFreq");
    click("btnMultiStart");
    w->link.failOnWrite(w->link.writesSeen() + 10, "No parallel port answers at 0x378");
    tick();
    QCoreApplication::processEvents();

    const auto shown = w->boxes.take();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, QStringLiteral("No parallel port answers at 0x378."));
    checkOnState(false);
    QCOMPARE(logLines().back(), QStringLiteral("--- Setting New Freq ---"));
}

void MultiFreqTest::hopSpacing_data()
{
    QTest::addColumn<QString>("hopSpace");
    QTest::addColumn<int>("interval");

    QTest::newRow("milliseconds as typed") << "250" << 250;
    QTest::newRow("0 hops as fast as the sends allow") << "0" << 1;
    QTest::newRow("a negative spacing likewise") << "-5" << 1;
    QTest::newRow("letters give 1 ms, silently") << "abc" << 1;
    QTest::newRow("an empty text gives 1 ms") << "" << 1;
    QTest::newRow("a fraction gives 1 ms") << "12.5" << 1;
}

void MultiFreqTest::hopSpacing()
{
    QFETCH(QString, hopSpace);
    QFETCH(int, interval);

    setText("edtMultiTimer", hopSpace);
    click("btnShowMultiFreq");
    click("btnMultiStart");
    checkOnState(true);
    QCOMPARE(timer->interval(), interval);
    QCOMPARE(text("edtMultiTimer"), hopSpace);
    QCOMPARE(w->link.events().size(), std::size_t{0}); // the first hop waits for the first tick
}

// The mode keeps the chip list disabled and hops on the chip it was started with: a file that
// names a chip (another one would show its pages beside the mode's and disable the toggle, its
// way out) waits for the mode's end, and opens as always once the mode is left.
void MultiFreqTest::aSettingsFileOfAChipWaitsForTheModesEnd()
{
    QTemporaryDir dir;
    const auto settingsFile = [&dir](const char* name, const QByteArray& content) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("can't write %s", name);
        return path.toStdString();
    };
    const std::string lmx = settingsFile("lmx.toml", "chip = \"lmx2326\"\noutput = 760\n");
    const std::string adf = settingsFile("adf.toml", "chip = \"adf4113\"\ncp-current1 = 3\n");
    click("btnShowMultiFreq");
    click("btnMultiStart");

    for (const std::string& file : {lmx, adf}) {
        QVERIFY_THROWS_EXCEPTION(Settings::SettingError, w->form.openSettingsFile(file));
        checkOnState(true);
        QCOMPARE(w->form.selectedChip(), 0);
    }

    click("btnShowMultiFreq");
    w->form.openSettingsFile(lmx);
    QCOMPARE(w->form.selectedChip(), 1);
    QCOMPARE(text("edtBasicOutputFreq"), QStringLiteral("760"));
}

QTEST_MAIN(MultiFreqTest)
#include "test_multifreq.moc"
