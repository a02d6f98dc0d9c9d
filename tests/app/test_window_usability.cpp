// What a user trips over in the main window: commands from the keyboard after typing, the
// wheel over lists, where the focus goes, the wait cursor, the hop line, the smallest window,
// the error box's width, the custom page's headings, and the log's limit.

#include "windowfixture.h"

#include "chips/ADF4110_1_2_3.h"
#include "dialogs/errorreport.h"
#include "support/DecodeWords.h"

#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

namespace {

constexpr int adf4110 = 0, custom = 3;

QStringList toStrings(const std::vector<std::string>& words)
{
    QStringList result;
    for (const std::string& word : words)
        result << QString::fromStdString(word);
    return result;
}

// The N latch for an output frequency, the other fields at the ADF4110 family's defaults.
QString nLatchFor(const char* outputMHz, const char* b, const char* a)
{
    SynthFields fields;
    fields.output = outputMHz;
    fields.rCounter = "200";
    fields.bCounter = b;
    fields.aCounter = a;
    return QString::fromStdString(ADF4110_1_2_3::buildADF4110Latches(fields).nLatch);
}

// One notch of the wheel over a control, as the window system delivers it.
void turnWheel(QWidget* control)
{
    const QPointF centre = QRectF(control->rect()).center();
    QWheelEvent wheel(centre, control->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

// The rect of a control in its window's coordinates.
QRect inWindow(const QWidget* control)
{
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

// Notes whether a button was down when it was last drawn.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QAbstractButton* button) : button_(button)
    {
        if (button_)
            button_->installEventFilter(this);
    }
    bool lastDrawnDown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == button_ && event->type() == QEvent::Paint)
            lastDrawnDown = button_->isDown();
        return false;
    }

private:
    QAbstractButton* button_;
};

} // namespace

class TestWindowUsability : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> w;

    QStringList decodedWords() const { return toStrings(decodeWords(w->link.events(), 888)); }

    // Enters the two-frequency mode after a send, with a spacing that the test sets.
    void enterHopMode(const QString& hopSpace)
    {
        QVERIFY(w->chooseChip(adf4110));
        w->click("btnSendLatches");
        w->field("edtMultiFreq1")->setText("750");
        w->field("edtMultiFreq2")->setText("760");
        w->field("edtMultiTimer")->setText(hopSpace);
        w->click("btnShowMultiFreq");
        QVERIFY(w->get("tbsMultipleFreq")->isVisible());
        w->link.clear();
    }

private slots:
    void init()
    {
        w = std::make_unique<WindowFixture>();
        QVERIFY(w->start());
    }

    void cleanup()
    {
        const auto unexpected = w->boxes.take();
        w.reset();
        if (!unexpected.empty())
            QFAIL(qPrintable(QStringLiteral("unexpected message box: ") + unexpected.front().text));
    }

    // A command from the keyboard leaves the field that has the focus first, as a click would:
    // the word sent is that of the typed value, and the focus stays in the field.
    void keyboardCommandsUseTheTypedValue_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("words");
        QTest::newRow("Alt+S sends all three words") << Qt::Key_S << 3;
        QTest::newRow("Alt+U sends the N latch") << Qt::Key_U << 1;
    }

    void keyboardCommandsUseTheTypedValue()
    {
        QFETCH(Qt::Key, key);
        QFETCH(int, words);

        QVERIFY(w->chooseChip(adf4110));
        w->click("btnSendLatches");
        w->typeInto("edtBasicOutputFreq", "760");
        w->link.clear();
        QTest::keyClick(&w->form, key, Qt::AltModifier);

        QTRY_COMPARE(decodedWords().size(), words);
        QCOMPARE(decodedWords().back(), nLatchFor("760", "950", "0"));
        QCOMPARE(w->text("edtAdvTotalDivide"), QStringLiteral("950"));
        QCOMPARE(w->text("edtMultiFreq1"), QStringLiteral("760"));
        QCOMPARE(QApplication::focusWidget(), w->field("edtBasicOutputFreq"));
    }

    // A typed but not left hex entry goes into its row's binary entry before the send.
    void keyboardSendTakesATypedHexEntry()
    {
        QVERIFY(w->chooseChip(custom));
        w->click("SpeedButton2");
        auto* hex = w->get("sbxCustomRegistersContents")->childAt(341 + 1, 8 + 1);
        QVERIFY(qobject_cast<QLineEdit*>(hex));
        QTest::mouseClick(hex, Qt::LeftButton);
        QTest::keyClicks(hex, "1f");
        w->link.clear();
        QTest::keyClick(&w->form, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(decodedWords(), QStringList{"000000000000000000011111"});
    }

    // The leave handler's error is reported, and the command does not run.
    void aFailingLeaveStopsTheKeyboardCommand()
    {
        QVERIFY(w->chooseChip(adf4110));
        QLineEdit* reference = w->field("edtBasicRefFreq");
        QApplication::clipboard()->setText("1O");
        QTest::mouseClick(reference, Qt::LeftButton);
        reference->selectAll();
        reference->paste();
        w->link.clear();
        QTest::keyClick(&w->form, Qt::Key_S, Qt::AltModifier);

        QTRY_COMPARE(w->boxes.shown.size(), std::size_t{1});
        QCOMPARE(w->boxes.take().front().text,
                 QStringLiteral("'1O' is not a valid floating point value."));
        QVERIFY(w->link.events().empty());
        QVERIFY(w->get("btnSendLatches")->isEnabled());
    }

    // The wheel over a list without the focus changes nothing; with the focus it chooses.
    void theWheelChangesOnlyAFocusedList()
    {
        auto* chips = w->get<QComboBox>("cboChipSelect");
        w->get("btnExit")->setFocus();
        turnWheel(chips);
        QCOMPARE(chips->currentIndex(), -1);
        QVERIFY(!chips->hasFocus());

        QVERIFY(w->chooseChip(adf4110));
        w->click("btnSendLatches");
        const QStringList log = w->logLines();
        auto* current = w->get<QComboBox>("cboBasicCPCurrent1");
        w->field("edtBasicRefFreq")->setFocus();
        for (QComboBox* list : {chips, current})
            turnWheel(list);
        QCOMPARE(chips->currentIndex(), adf4110);
        QCOMPARE(current->currentText(), QStringLiteral("7"));
        QCOMPARE(w->logLines(), log);

        current->setFocus();
        turnWheel(current);
        QCOMPARE(current->currentText(), QStringLiteral("6"));
    }

    // After Start the focus is on End, after End on Start: a following Space never reaches
    // "&Exit". Both by mouse and by the Space key.
    void focusAfterStartAndEnd()
    {
        enterHopMode("100000");
        w->click("btnMultiStart");
        QCOMPARE(QApplication::focusWidget(), w->get("btnMultiEnd"));
        w->click("btnMultiEnd");
        QCOMPARE(QApplication::focusWidget(), w->get("btnMultiStart"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(QApplication::focusWidget(), w->get("btnMultiEnd"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(QApplication::focusWidget(), w->get("btnMultiStart"));
        QVERIFY(w->form.isVisible());
    }

    // Tab goes round through visible, enabled controls only, in every state of the window.
    void theTabChainVisitsOnlyVisibleControls_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("no chip") << "none";
        QTest::newRow("ADF4110 family after a send") << "adf4110";
        QTest::newRow("Custom with two rows") << "custom";
        QTest::newRow("two-frequency mode") << "hop";
    }

    void theTabChainVisitsOnlyVisibleControls()
    {
        QFETCH(QString, state);
        if (state == "adf4110") {
            QVERIFY(w->chooseChip(adf4110));
            w->click("btnSendLatches");
        } else if (state == "custom") {
            QVERIFY(w->chooseChip(custom));
            w->click("SpeedButton2");
            w->click("SpeedButton2");
        } else if (state == "hop") {
            enterHopMode("100000");
        }
        QVERIFY(w->active());
        QWidget* first = w->get("cboChipSelect");
        if (!first->isEnabled())
            first = w->get("edtMultiFreq1");
        first->setFocus();
        QStringList visited;
        for (int step = 0; step < 60; ++step) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            visited << focused->objectName();
            QVERIFY2(focused->isVisible() && focused->isEnabled(), qPrintable(visited.join(' ')));
            if (auto* bar = qobject_cast<QTabBar*>(focused)) {
                bool tabShown = false;
                for (int index = 0; index < bar->count(); ++index)
                    tabShown = tabShown || bar->isTabVisible(index);
                QVERIFY2(tabShown, qPrintable(visited.join(' ')));
            }
            QVERIFY2(focused->focusPolicy() & Qt::TabFocus, qPrintable(visited.join(' ')));
            QTest::keyClick(focused, Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
        }
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(visited.contains("btnExit"));
    }

    // The wait cursor and the pressed button from the start to the end of a board command,
    // restored after it, also when the port fails.
    void theWaitCursorCoversEveryBoardCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fails");
        QTest::newRow("send") << "btnSendLatches" << false;
        QTest::newRow("send failing in the port") << "btnSendLatches" << true;
        QTest::newRow("update") << "btnUpdateFrequency" << false;
        QTest::newRow("update failing in the port") << "btnUpdateFrequency" << true;
        QTest::newRow("hop tick") << "tick" << false;
        QTest::newRow("hop tick failing in the port") << "tick" << true;
    }

    void theWaitCursorCoversEveryBoardCommand()
    {
        QFETCH(QString, command);
        QFETCH(bool, fails);

        if (command == "tick") {
            enterHopMode("1");
        } else {
            QVERIFY(w->chooseChip(adf4110));
            w->click("btnSendLatches");
        }
        auto* pressed = command == "tick" ? nullptr : w->button(qPrintable(command));
        // What the button looked like when it was last drawn: the window is not drawn again
        // until the command ends.
        PaintWatch drawn(pressed);
        bool waitCursor = false;
        bool drawnPressed = false;
        w->link.atNextWrite = [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
            drawnPressed = !pressed || drawn.lastDrawnDown;
        };
        if (fails)
            w->link.failOnWrite(w->link.writesSeen() + 5, "The port failed");

        if (command == "tick") {
            w->click("btnMultiStart");
            QTRY_VERIFY(!w->link.atNextWrite);
            w->click("btnShowMultiFreq");
        } else {
            w->click(qPrintable(command));
        }
        if (fails) {
            QTRY_COMPARE(w->boxes.shown.size(), std::size_t{1});
            w->boxes.take();
        }

        QVERIFY(waitCursor);
        QVERIFY(drawnPressed);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        if (pressed)
            QVERIFY(!pressed->isDown());
    }

    // While hopping, one line says which frequency is on the chip and how many hops have been
    // made; it is empty otherwise.
    void theHopLine()
    {
        auto* line = w->get<QLabel>("lblMultiHopState");
        enterHopMode("1");
        QCOMPARE(line->text(), QString());
        QVERIFY(line->isVisible());
        QVERIFY(inWindow(line).top() >= inWindow(w->get("edtMultiTimer")).bottom());

        // The timer stops after the third hop, its line as the hop left it.
        auto* timer = w->form.findChild<QTimer*>("tmrMultiFreq");
        const auto stopAtThree = connect(timer, &QTimer::timeout, this, [&] {
            if (decodedWords().size() >= 3)
                timer->stop();
        });
        w->click("btnMultiStart");
        QTRY_VERIFY(!timer->isActive());
        disconnect(stopAtThree);
        QCOMPARE(line->text(),
                 QStringLiteral("Hopping: Frequency1 (750 MHz) is on the chip; 3 hops made."));
        w->click("btnMultiEnd");
        QCOMPARE(line->text(), QString());
        // The third hop set Frequency1.
        QCOMPARE(w->text("edtBasicOutputFreq"), QStringLiteral("750"));

        w->link.clear();
        const auto stopAtOne = connect(timer, &QTimer::timeout, this, [&] { timer->stop(); });
        w->click("btnMultiStart");
        QCOMPARE(line->text(), QStringLiteral("Hopping: no hop made yet."));
        QTRY_VERIFY(!timer->isActive());
        disconnect(stopAtOne);
        QCOMPARE(line->text(),
                 QStringLiteral("Hopping: Frequency2 (760 MHz) is on the chip; 1 hop made."));
        w->click("btnShowMultiFreq");
        QCOMPARE(line->text(), QString());
    }

    // Below its minimum size the window does not shrink, and at it nothing is clipped: the
    // fields of every page, the chip list and the status-bar buttons.
    void theMinimumSizeClipsNothing_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("Program Chip") << "tbsPageBasic";
        QTest::newRow("Program Chip - Division") << "tbsPageAdvanced";
        QTest::newRow("Custom") << "tbsCUSYNTHRegisters";
        QTest::newRow("Multi-Frequency") << "tbsMultipleFreq";
    }

    void theMinimumSizeClipsNothing()
    {
        QFETCH(QString, page);
        const QSize designSize = w->form.size();
        QVERIFY(w->form.minimumSize().width() <= designSize.width());
        QVERIFY(w->form.minimumSize().height() <= designSize.height());

        if (page == "tbsCUSYNTHRegisters") {
            QVERIFY(w->chooseChip(custom));
        } else if (page == "tbsMultipleFreq") {
            enterHopMode("1000");
        } else {
            QVERIFY(w->chooseChip(adf4110));
            w->showPage(qPrintable(page));
        }
        w->form.resize(1, 1);
        QTRY_COMPARE(w->form.size(), w->form.minimumSize());
        QVERIFY(w->form.minimumSize().width() > 400);

        QWidget* shown = w->get(qPrintable(page));
        QTRY_VERIFY(shown->isVisible());
        const QRect pageRect = inWindow(shown);
        for (QWidget* control : shown->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->objectName().isEmpty() ||
                control->objectName().startsWith("qt_"))
                continue;
            if (control->parentWidget() == w->get("sbxCustomRegistersContents"))
                continue; // the rows scroll
            QVERIFY2(pageRect.contains(inWindow(control)), qPrintable(control->objectName()));
        }
        const QRect status = inWindow(w->get("pnlStatus"));
        for (const char* name :
             {"btnShowMultiFreq", "btnUpdateFrequency", "btnSendLatches", "btnExit"}) {
            if (w->get(name)->isVisible())
                QVERIFY2(status.contains(inWindow(w->get(name))), name);
        }
        auto* chips = w->get<QComboBox>("cboChipSelect");
        QVERIFY(inWindow(w->get("pnlConfig")).contains(inWindow(chips)));
        QVERIFY(chips->width() >= chips->minimumSizeHint().width());
    }

    // The error box is at least as wide as its title needs.
    void theErrorBoxIsWideEnoughForItsTitle()
    {
        int boxWidth = 0;
        int needed = 0;
        w->boxes.whenShown = [&] {
            QWidget* box = QApplication::activeModalWidget();
            boxWidth = box->width();
            needed = ErrorReport::minimumWidthForTitle(*box);
        };
        QVERIFY(w->chooseChip(adf4110));
        w->enter("edtBasicOutputFreq", "750.5");
        w->click("btnSendLatches");
        w->click("btnShowMultiFreq");
        QTRY_COMPARE(w->boxes.shown.size(), std::size_t{1});
        w->boxes.take();
        QVERIFY(needed >
                QFontMetrics(QApplication::font())
                    .horizontalAdvance(QStringLiteral("Corvane Demo Board Configuration")));
        QVERIFY2(boxWidth >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(boxWidth).arg(needed)));
    }

    // With more rows than the area shows, the headings stay above their columns whichever way
    // the rows are scrolled.
    void theCustomHeadingsFollowTheRows()
    {
        QVERIFY(w->chooseChip(custom));
        for (int row = 0; row < 13; ++row)
            w->click("SpeedButton2");
        auto* area = w->get<QScrollArea>("sbxCustomRegisters");
        QWidget* rows = w->get("sbxCustomRegistersContents");
        QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->horizontalScrollBar()->maximum() > 0);
        for (const int horizontal : {0, area->horizontalScrollBar()->maximum() / 2,
                                     area->horizontalScrollBar()->maximum()}) {
            area->horizontalScrollBar()->setValue(horizontal);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            const int top = 8 + 12 * 25; // the last row, in view
            const struct {
                const char* heading;
                int left;
            } columns[] = {{"lblCusBinary", 3}, {"lblCusHex", 341}, {"lblCustomLen", 463}};
            for (const auto& column : columns) {
                QWidget* edit = rows->childAt(column.left + 1, top + 1);
                QVERIFY(edit);
                const int editCentre = inWindow(edit).center().x();
                const int headingCentre = inWindow(w->get(column.heading)).center().x();
                QVERIFY2(std::abs(editCentre - headingCentre) <= 1,
                         qPrintable(QStringLiteral("%1 at scroll %2: %3 vs %4")
                                        .arg(column.heading)
                                        .arg(horizontal)
                                        .arg(headingCentre)
                                        .arg(editCentre)));
            }
        }
    }

    // Rows in their blocks keep their places, order and behaviour: a block whose rows have all
    // gone takes no new row above the last one that is left.
    void manyRowsKeepTheirPlacesAndOrder()
    {
        QVERIFY(w->chooseChip(custom));
        QWidget* rows = w->get("sbxCustomRegistersContents");
        const auto binaryAt = [rows](int top) {
            return qobject_cast<QLineEdit*>(rows->childAt(3 + 1, top + 1));
        };
        const auto topOf = [](int row) { return 8 + 25 * row; };
        for (int row = 0; row < 70; ++row) {
            w->form.SpeedButton2Click();
            QLineEdit* binary = binaryAt(topOf(row));
            QVERIFY2(binary, qPrintable(QString::number(row)));
            binary->setText(QString::number(row % 2) + QString::number(row, 2));
        }
        // The rows from 40 on go (the whole third block and part of the second), then row 5.
        for (int row = 69; row >= 40; --row)
            QTest::mouseClick(rows->childAt(527 + 1, topOf(row) + 1), Qt::LeftButton);
        QTest::mouseClick(rows->childAt(527 + 1, topOf(5) + 1), Qt::LeftButton);
        QCOMPARE(binaryAt(topOf(5)), nullptr);
        QCOMPARE(binaryAt(topOf(40)), nullptr);
        w->form.SpeedButton2Click();
        QLineEdit* added = binaryAt(topOf(40));
        QVERIFY(added);
        QTest::mouseClick(added, Qt::LeftButton);
        QTest::keyClicks(added, "1010");
        QCOMPARE(qobject_cast<QLineEdit*>(rows->childAt(341 + 1, topOf(40) + 1))->text(),
                 QStringLiteral("00000A"));

        QStringList expected;
        for (int row = 0; row < 40; ++row)
            if (row != 5)
                expected << QString::number(row % 2) + QString::number(row, 2);
        expected << "1010";
        w->link.clear();
        w->click("btnSendLatches");
        QCOMPARE(decodedWords(), expected);
    }

    // The log keeps its last lines up to the limit, the newest among them.
    void theLogKeepsItsLastLines()
    {
        auto* log = w->get<QPlainTextEdit>("mmoBasicOutput");
        QCOMPARE(log->maximumBlockCount(), TfrmMainForm::logLineLimit);
        QVERIFY(w->chooseChip(adf4110));
        log->setMaximumBlockCount(5); // the same rule, with a limit a test can reach
        for (int update = 0; update < 4; ++update)
            w->click(update == 0 ? "btnSendLatches" : "btnUpdateFrequency");
        const QStringList lines = w->logLines();
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.back(), nLatchFor("750", "937", "8"));
        QCOMPARE(lines[lines.size() - 2], QStringLiteral("--- Setting New Freq ---"));
    }
};

QTEST_MAIN(TestWindowUsability)
#include "test_window_usability.moc"
