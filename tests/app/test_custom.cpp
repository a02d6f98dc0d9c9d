// The "Custom" page: adding and removing rows, the binary/hex conversions of a row, and the
// words that "&Send Lock Details" puts on the port.

#include "windowfixture.h"

#include "support/DecodeWords.h"

#include <QLabel>

#include <algorithm>
#include <memory>

namespace {

// Left edges of a row's four controls, in the coordinates of the scroll area's contents. The
// lookup helpers find a control by these numbers and a row's top, and rowControls() pins the same
// four values, so a moved column must be changed in both places.
constexpr int binaryLeft = 3;
constexpr int hexLeft = 341;
constexpr int lengthLeft = 463;
constexpr int removeLeft = 527;

// The fields of the row at one top, found where the user sees them.
struct Row {
    // The pointers don't own their widgets, and a field is null when no control of that kind lies
    // at the place. Tests check for null or compare the lookup itself before they rely on a row
    // being there.
    QLineEdit* binary;
    QLineEdit* hex;
    QLineEdit* length;
    QPushButton* remove;
};

} // namespace

// Drives the Custom page through real clicks and keys and reads the results back from the widgets
// and from the recorded port traffic. Rows are addressed by their top coordinate, never by an
// index or object name: addRow() and removeRow() change the set, rowTops() lists what remains, and
// row() looks up the controls at one top. Conversions are checked on the neighbouring entry of the
// same row. Sending is checked by decoding the recorded port events into bit strings, which
// sentWords() returns in the order they went out.
class CustomEditorTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and again for each data
    // row, so no rows or texts carry over from one case to the next.
    void init();
    void cleanup();

    void noticeText();
    void rowPositions_data();
    void rowPositions();
    void rowControls();
    void binaryToHex_data();
    void binaryToHex();
    void hexToBinary_data();
    void hexToBinary();
    void badHexIsReportedAndChangesNothing();
    void rowsActOnlyOnTheirOwnFields();
    void sendsNonEmptyBinariesInCreationOrder();
    void rowsSurviveAChangeOfChip();

private:
    QWidget* area() const;
    QWidget* controlAt(int top, int left) const;
    Row row(int top) const;
    QList<int> rowTops() const;
    void addRow();
    void removeRow(int top);
    void typeInto(QLineEdit* edit, const QString& keys);
    void chooseChip(int index);
    QStringList sentWords() const;

    // Built anew in init() and dropped in cleanup(). The helpers dereference it without a check,
    // so they may run only between the two.
    std::unique_ptr<WindowFixture> w;
};

void CustomEditorTest::init()
{
    w = std::make_unique<WindowFixture>();
    QVERIFY(w->start());
    // Index 3 is the Custom entry; choosing it shows the page with the rows. The port record is
    // emptied afterwards so that a test sees only its own traffic.
    chooseChip(3);
    w->link.clear();
}

void CustomEditorTest::cleanup()
{
    // Must come before the reset, because the recorded boxes belong to the fixture. A test that
    // expects a report calls take() itself, which leaves nothing here to count.
    QCOMPARE(w->boxes.take().size(), std::size_t{0}); // no error report unless a test takes it
    w.reset();
}

QWidget* CustomEditorTest::area() const
{
    return w->get("sbxCustomRegistersContents");
}

// Probes one pixel inside the expected corner. For a row at top 33 the hex entry is looked up at
// (342, 34). When the point hits a bare container or nothing, both casts give null and so does the
// result.
QWidget* CustomEditorTest::controlAt(int top, int left) const
{
    // The rows and their blocks are containers; what the user finds at a point is a control.
    QWidget* found = area()->childAt(left + 1, top + 1);
    return qobject_cast<QLineEdit*>(found) || qobject_cast<QPushButton*>(found) ? found : nullptr;
}

// Looks the controls up afresh on each call, so the result describes the page as it is now. After
// rows have been removed or added, call it again with the top in question.
Row CustomEditorTest::row(int top) const
{
    return {qobject_cast<QLineEdit*>(controlAt(top, binaryLeft)),
            qobject_cast<QLineEdit*>(controlAt(top, hexLeft)),
            qobject_cast<QLineEdit*>(controlAt(top, lengthLeft)),
            qobject_cast<QPushButton*>(controlAt(top, removeLeft))};
}

// The tops of the rows on the area, top to bottom, by their remove buttons.
QList<int> CustomEditorTest::rowTops() const
{
    QList<int> tops;
    // The search is recursive because the buttons sit inside row containers, and mapTo() turns
    // their position into the area's coordinates for the same reason. isVisibleTo() skips buttons
    // that still exist but are hidden, whether or not the page itself is on screen.
    for (auto* button : area()->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(area()))
            tops.append(button->mapTo(area(), QPoint()).y());
    }
    // findChildren() follows the object tree, not the screen, so the tops are sorted before they
    // are compared.
    std::sort(tops.begin(), tops.end());
    return tops;
}

void CustomEditorTest::addRow()
{
    w->click("SpeedButton2");
}

void CustomEditorTest::removeRow(int top)
{
    QPushButton* remove = row(top).remove;
    // In a helper this macro marks the test as failed but returns from the helper alone; the
    // calling test goes on.
    QVERIFY2(remove, qPrintable(QStringLiteral("no row at top %1").arg(top)));
    QTest::mouseClick(remove, Qt::LeftButton);
}

// Clicks into a row's edit and types over its text; the focus stays there.
void CustomEditorTest::typeInto(QLineEdit* edit, const QString& keys)
{
    // Uses key events and not setText(), so the entry behaves as under a user's hands. Delete runs
    // before the keys are typed, which lets an empty string stand for a cleared entry.
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, keys);
}

// The chip list's own signal, without its popup: the choice is not what these tests are about.
void CustomEditorTest::chooseChip(int index)
{
    w->get<QComboBox>("cboChipSelect")->setCurrentIndex(index);
}

QStringList CustomEditorTest::sentWords() const
{
    // Decoding uses the form's current port address, so the words are read relative to the address
    // the form is set to.
    QStringList words;
    for (const std::string& word : decodeWords(w->link.events(), w->form.portAddress()))
        words.append(QString::fromStdString(word));
    return words;
}

// The page's notice is the system's own text, double spaces and misspelling included.
void CustomEditorTest::noticeText()
{
    QCOMPARE(w->get<QLabel>("lblCustomWarning")->text(),
             QStringLiteral("Custom Register.  Fill in registers required, using Hex or Binary. "
                            "Empty register entries will not be sent.  This functionality only "
                            "works for regsiters that are set in the same way as the ADF4110.  "
                            "Register count does not make an impact, and can be changed."));
}

void CustomEditorTest::rowPositions_data()
{
    QTest::addColumn<QStringList>("steps"); // "+" adds a row, "-N" removes the row at top N
    QTest::addColumn<QList<int>>("tops");

    // The first row is at 8 and the next ones at 8 + 25 = 33 and 33 + 25 = 58.
    QTest::newRow("rows follow each other 25 apart")
        << QStringList{"+", "+", "+"} << QList<int>{8, 33, 58};
    // A new row goes 25 below the lowest remaining one, here 58 + 25 = 83. The free place at 33 is
    // not filled.
    QTest::newRow("removing the middle row leaves a gap, the next row goes below the last")
        << QStringList{"+", "+", "+", "-33", "+"} << QList<int>{8, 58, 83};
    QTest::newRow("removing the last row lets the next one take its place")
        << QStringList{"+", "+", "+", "-58", "+"} << QList<int>{8, 33, 58};
    QTest::newRow("removing the first row leaves the others where they are")
        << QStringList{"+", "+", "-8", "+"} << QList<int>{33, 58};
    QTest::newRow("after removing every row the next starts at the top again")
        << QStringList{"+", "+", "+", "-33", "-8", "-58", "+"} << QList<int>{8};
}

void CustomEditorTest::rowPositions()
{
    QFETCH(QStringList, steps);
    // Must not be empty, since the last check reads tops.last(). The data rows all end with an
    // add, which guarantees at least one row.
    QFETCH(QList<int>, tops);

    QList<int> removed;
    for (const QString& step : steps) {
        if (step == QLatin1String("+")) {
            addRow();
        } else {
            removeRow(step.mid(1).toInt());
            removed.append(step.mid(1).toInt());
        }
    }
    QCOMPARE(rowTops(), tops);
    for (int top : tops) {
        const Row r = row(top);
        QVERIFY(r.binary && r.hex && r.length && r.remove);
    }
    // A removed top can be in use again, as 58 is after "-58", "+". Only tops that are not
    // expected at the end must turn up empty.
    for (int top : removed) {
        if (!tops.contains(top))
            QCOMPARE(controlAt(top, binaryLeft), nullptr);
    }
    // The area holds the lowest row, so the scroll area reaches it.
    QVERIFY(area()->height() >= tops.last() + 21);
}

void CustomEditorTest::rowControls()
{
    addRow();
    const Row r = row(8);
    QVERIFY(r.binary && r.hex && r.length && r.remove);
    // Positions are compared in the area's coordinates, because the controls' own geometry is
    // relative to their row's containers.
    const auto onArea = [this](const QWidget* control) {
        return QRect(control->mapTo(area(), QPoint()), control->size());
    };
    QCOMPARE(onArea(r.binary), QRect(3, 8, 337, 21));
    QCOMPARE(onArea(r.hex), QRect(341, 8, 121, 21));
    QCOMPARE(onArea(r.length), QRect(463, 8, 60, 21));
    QCOMPARE(onArea(r.remove), QRect(527, 8, 21, 21));
    QCOMPARE(r.binary->text(), QString());
    QCOMPARE(r.hex->text(), QString());
    // The length of a new row; hexToBinary() and the other hex tests that leave it alone get 24
    // binary digits.
    QCOMPARE(r.length->text(), QStringLiteral("24"));
    QCOMPARE(r.remove->text(), QStringLiteral("X"));
    QVERIFY(r.remove->font().bold());
}

void CustomEditorTest::binaryToHex_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("thenCleared");
    QTest::addColumn<QString>("hex");

    QTest::newRow("four bits show as six hex digits") << "1010" << false << "00000A";
    QTest::newRow("clearing the binary entry clears the hex entry") << "1010" << true << "";
    // Bit 31 is set, so the value has to be treated as unsigned. Six digits are a minimum width,
    // not a limit.
    QTest::newRow("32 bits with the top bit set show eight digits")
        << "1" + QString(31, QLatin1Char('0')) << false << "80000000";
    QTest::newRow("characters other than 0 and 1 are skipped") << "1x1" << false << "000003";
    // In groups of four: 0010 0000 0000 0011 0000 0001, which is 200301.
    QTest::newRow("a full 24-bit word") << "001000000000001100000001" << false << "200301";
}

void CustomEditorTest::binaryToHex()
{
    QFETCH(QString, typed);
    QFETCH(bool, thenCleared);
    QFETCH(QString, hex);

    addRow();
    const Row r = row(8);
    // The hex entry is read without leaving the binary entry first: this direction follows the
    // typing, while hex to binary waits for the focus to go.
    typeInto(r.binary, typed);
    if (thenCleared)
        typeInto(r.binary, QString());
    QCOMPARE(r.hex->text(), hex);
}

void CustomEditorTest::hexToBinary_data()
{
    QTest::addColumn<QString>("binaryBefore");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("typedHex");
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("hex");

    const QString word1f = QStringLiteral("000000000000000000011111");
    QTest::newRow("hex at length 24, then shown canonically") << ""
                                                              << "24"
                                                              << "1f" << word1f << "00001F";
    QTest::newRow("a leading $ is allowed") << ""
                                            << "24"
                                            << "$1f" << word1f << "00001F";
    // 1FF is nine one bits. Length 8 keeps the lower eight, and the hex entry is then rewritten
    // from the new binary text as 0000FF.
    QTest::newRow("the length keeps the low bits") << ""
                                                   << "8"
                                                   << "1FF"
                                                   << "11111111"
                                                   << "0000FF";
    QTest::newRow("an emptied hex entry clears the binary entry") << "101"
                                                                  << "24"
                                                                  << ""
                                                                  << ""
                                                                  << "";
    // The conversion yields the text the binary entry already holds, so there is no change that
    // would rewrite the hex entry and "1f" keeps its short form.
    QTest::newRow("an unchanged binary entry leaves the hex text as typed")
        << word1f << "24"
        << "1f" << word1f << "1f";
    // This and the next three cases give a length that is no positive number. Both entries stay as
    // they are, and cleanup() confirms that no message box appeared.
    QTest::newRow("length 0 changes nothing") << "101"
                                              << "0"
                                              << "1f"
                                              << "101"
                                              << "1f";
    QTest::newRow("a negative length changes nothing") << "101"
                                                       << "-4"
                                                       << "1f"
                                                       << "101"
                                                       << "1f";
    QTest::newRow("an empty length changes nothing") << "101"
                                                     << ""
                                                     << "1f"
                                                     << "101"
                                                     << "1f";
    QTest::newRow("a length that isn't a number changes nothing") << "101"
                                                                  << "2x"
                                                                  << "1f"
                                                                  << "101"
                                                                  << "1f";
}

void CustomEditorTest::hexToBinary()
{
    QFETCH(QString, binaryBefore);
    QFETCH(QString, length);
    QFETCH(QString, typedHex);
    QFETCH(QString, binary);
    QFETCH(QString, hex);

    addRow();
    const Row r = row(8);
    // Set before the hex entry is typed, because a change of the binary text writes the hex entry
    // too and would overwrite what was typed.
    r.binary->setText(binaryBefore);
    r.length->setText(length);
    typeInto(r.hex, typedHex);
    QCOMPARE(r.binary->text(), binaryBefore); // nothing happens before the entry is left
    w->leave();
    QCOMPARE(r.binary->text(), binary);
    QCOMPARE(r.hex->text(), hex);
}

void CustomEditorTest::badHexIsReportedAndChangesNothing()
{
    addRow();
    const Row r = row(8);
    r.binary->setText(QStringLiteral("101"));
    typeInto(r.hex, QStringLiteral("xyz"));
    w->leave();

    // Taking the boxes here also keeps cleanup() from counting the expected report as a failure.
    // The message quotes the typed text with a $ put in front.
    const auto shown = w->boxes.take();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, QStringLiteral("'$xyz' is not a valid integer value."));
    QCOMPARE(shown[0].icon, QMessageBox::Critical);
    QCOMPARE(r.binary->text(), QStringLiteral("101"));
    QCOMPARE(r.hex->text(), QStringLiteral("xyz"));
}

void CustomEditorTest::rowsActOnlyOnTheirOwnFields()
{
    addRow();
    addRow();
    addRow();
    // Removing the middle row leaves rows at 8 and 58, so a handler tied to a row's number instead
    // of its own controls would reach the wrong fields.
    removeRow(33);
    const Row first = row(8);
    const Row last = row(58);
    first.binary->setText(QStringLiteral("1"));
    last.length->setText(QStringLiteral("8"));

    typeInto(last.binary, QStringLiteral("11"));
    QCOMPARE(last.hex->text(), QStringLiteral("000003"));
    QCOMPARE(first.hex->text(), QStringLiteral("000001"));

    typeInto(first.hex, QStringLiteral("3"));
    w->leave();
    // Hex 3 at length 24 is 22 zeros and "11". Had the other row's length of 8 been used, there
    // would be six zeros.
    QCOMPARE(first.binary->text(), QString(22, QLatin1Char('0')) + "11"); // its own length, 24
    QCOMPARE(last.binary->text(), QStringLiteral("11"));
    QCOMPARE(last.hex->text(), QStringLiteral("000003"));
    QCOMPARE(last.length->text(), QStringLiteral("8"));
}

void CustomEditorTest::sendsNonEmptyBinariesInCreationOrder()
{
    for (int i = 0; i < 4; ++i)
        addRow();
    row(8).binary->setText(QStringLiteral("1111"));
    row(33).binary->setText(QStringLiteral("101"));
    row(58).hex->setText(QStringLiteral("FF")); // typed, never left: the binary entry stays empty
    row(83).binary->setText(QStringLiteral("0011"));
    // Takes "1111" out of the list. The row added next goes to 83 + 25 = 108 and is sent last.
    removeRow(8);
    addRow();
    row(108).binary->setText(QStringLiteral("10"));

    w->click("btnSendLatches");

    // The row at 58 is skipped because its binary entry is empty. "0011" goes out with its leading
    // zeros: the word has as many bits as the text, whatever the row's length field says.
    QCOMPARE(sentWords(), (QStringList{"101", "0011", "10"}));
    QCOMPARE(w->logLines(), QStringList{});
}

void CustomEditorTest::rowsSurviveAChangeOfChip()
{
    addRow();
    addRow();
    row(8).binary->setText(QStringLiteral("110"));
    row(33).length->setText(QStringLiteral("12"));

    // Leaves Custom for a synthesizer and comes back. The rows must be hidden with the page, not
    // rebuilt, so texts, lengths and positions are compared afterwards.
    chooseChip(0);
    QVERIFY(!w->visibleTabs().contains("tbsCUSYNTHRegisters"));
    chooseChip(3);
    QCOMPARE(w->visibleTabs(), QStringList{"tbsCUSYNTHRegisters"});

    QCOMPARE(rowTops(), (QList<int>{8, 33}));
    QCOMPARE(row(8).binary->text(), QStringLiteral("110"));
    QCOMPARE(row(8).hex->text(), QStringLiteral("000006"));
    QCOMPARE(row(33).length->text(), QStringLiteral("12"));
    w->link.clear();
    w->click("btnSendLatches");
    QCOMPARE(sentWords(), QStringList{"110"});
}

QTEST_MAIN(CustomEditorTest)
#include "test_custom.moc"
