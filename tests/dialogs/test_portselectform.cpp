/*
 * Runs the real port dialog modally, drives it with simulated mouse clicks and keys, and checks
 * what it shows and the integer that exec() returns. Each test hands runDialog a starting port and
 * a callback; the callback works on the open dialog while exec() blocks, and the result comes back
 * once the dialog has closed. That one number has two meanings: the chosen address, or 2 for
 * Cancel. A check that fails inside a callback leaves only that callback, so runDialog still has
 * to close the dialog, and a later check of the result may fail too.
 */
#include "dialogs/errorreport.h"
#include "dialogs/portselectform.h"

#include "tests/support/modal.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cstdint>
#include <functional>

namespace {

// Gives null when no radio button has this object name. okGivesTheChosenAddress relies on that to
// tell a button's name from text to type.
QRadioButton* radio(QWidget* d, const char* name)
{
    return d->findChild<QRadioButton*>(QString::fromLatin1(name));
}
QLineEdit* edit(QWidget* d)
{
    return d->findChild<QLineEdit*>(QStringLiteral("edtCustomPort"));
}
QPushButton* button(QWidget* d, const char* name)
{
    return d->findChild<QPushButton*>(QString::fromLatin1(name));
}

// A click where a user clicks a radio button: on its indicator.
void clickRadio(QRadioButton* r)
{
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
}

// The edit is disabled while either fixed port is chosen, so the third choice has to be clicked
// before typing. The old text is cleared so that the typed digits don't join the 378 already
// there.
void chooseCustom(QWidget* d, const QString& text)
{
    clickRadio(radio(d, "rdoPortCustom"));
    edit(d)->clear();
    QTest::keyClicks(edit(d), text);
}

// Opens a dialog for `currentPort` as the main window does and returns its modal result.
// `use` works on the dialog while it is open, once it is active; a dialog still open after
// it is cancelled so that the test goes on.
int runDialog(std::int32_t currentPort, const std::function<void(TfrmSelectPort*)>& use)
{
    // The owner has to be declared before the dialog. Locals are destroyed in reverse order, so
    // the dialog leaves its parent first; the other way round, the owner would delete a child that
    // lives on the stack.
    QWidget owner;
    owner.setGeometry(20, 30, 400, 300);
    owner.show();
    TfrmSelectPort dialog(&owner);
    // Set before exec(), because the activation that follows takes the choice to show from it.
    dialog.currentPort = currentPort;
    // Registered before exec(), which doesn't return until the dialog ends. Holding `use` by
    // reference is enough, as the callback runs within this call.
    answerNextModalOf<TfrmSelectPort>([&use](TfrmSelectPort* d) {
        // Activation sets the choice and the texts, so `use` has to wait for it. qFail only
        // records the failure and doesn't leave the lambda, so the cancel below still runs.
        if (QTest::qWaitForWindowActive(d))
            use(d);
        else
            QTest::qFail("the dialog did not become active", __FILE__, __LINE__);
        // Also reached when a check in `use` failed and returned early. Without this click exec()
        // would go on waiting and hold up the whole run.
        if (d->isVisible())
            QTest::mouseClick(button(d, "btnCancel"), Qt::LeftButton);
    });
    return dialog.exec();
}

} // namespace

// Qt Test finds the private slots by name: initTestCase runs once before the tests, and a slot
// ending in _data fills the rows for its namesake, which then runs once per row.
class PortSelectFormTest : public QObject {
    Q_OBJECT
private slots:
    // badHexTextIsReportedAndKeepsTheChoice expects this title on the error box.
    void initTestCase() { ErrorReport::setApplicationTitle(QStringLiteral("Board Programmer")); }

    void activationShowsTheCurrentPort_data();
    void activationShowsTheCurrentPort();
    void activationSetsEveryText();
    void windowIsAToolWindowOnTopCentredOverItsOwner();
    void radioChoicesEnableTheEditForTheThirdOnly();
    void okGivesTheChosenAddress_data();
    void okGivesTheChosenAddress();
    void addressZeroKeepsTheDialogOpen();
    void badHexTextIsReportedAndKeepsTheChoice();
    void cancelAfterAChangeGivesTwo();
    void onlyTheButtonsEndTheDialog_data();
    void onlyTheButtonsEndTheDialog();
    void comingBackFromAnotherWindowActivatesAgain();
};

// The two fixed ports leave the edit disabled with 378 in it, even when the current port is 278.
// Other addresses appear in upper-case hexadecimal with at least three digits: 0x78 becomes 078,
// while 0x1000 keeps its four.
void PortSelectFormTest::activationShowsTheCurrentPort_data()
{
    QTest::addColumn<int>("currentPort");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("editEnabled");
    QTest::addColumn<QString>("editText");
    QTest::newRow("LPT1 checks the first choice, edit keeps 378")
        << 0x378 << "rdoPort1" << false << "378";
    QTest::newRow("LPT2 checks the second choice, edit keeps 378")
        << 0x278 << "rdoPort2" << false << "378";
    QTest::newRow("other address checks the third choice and shows it")
        << 0x3BC << "rdoPortCustom" << true << "3BC";
    QTest::newRow("short address padded to three digits")
        << 0x78 << "rdoPortCustom" << true << "078";
    QTest::newRow("long address not cut") << 0x1000 << "rdoPortCustom" << true << "1000";
}

void PortSelectFormTest::activationShowsTheCurrentPort()
{
    QFETCH(int, currentPort);
    QFETCH(QString, checked);
    QFETCH(bool, editEnabled);
    QFETCH(QString, editText);
    runDialog(currentPort, [&](TfrmSelectPort* d) {
        for (const char* name : {"rdoPort1", "rdoPort2", "rdoPortCustom"})
            QCOMPARE(radio(d, name)->isChecked(), checked == QLatin1String(name));
        QCOMPARE(edit(d)->isEnabled(), editEnabled);
        QCOMPARE(edit(d)->text(), editText);
    });
}

void PortSelectFormTest::activationSetsEveryText()
{
    runDialog(0x378, [](TfrmSelectPort* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Select Port to use: "));
        QCOMPARE(radio(d, "rdoPort1")->text(), QStringLiteral("LPT1 [378]"));
        QCOMPARE(radio(d, "rdoPort2")->text(), QStringLiteral("LPT2 [278]"));
        QCOMPARE(radio(d, "rdoPortCustom")->text(),
                 QStringLiteral("Other - Specify base hex address"));
        QCOMPARE(d->findChild<QGroupBox*>(QStringLiteral("grpBoxSelec"))->title(),
                 QStringLiteral("Select Port"));
        QCOMPARE(button(d, "btnOk")->text(), QStringLiteral("&Ok"));
        QCOMPARE(button(d, "btnCancel")->text(), QStringLiteral("&Cancel"));
        QCOMPARE(d->size(), QSize(236, 159));
    });
}

void PortSelectFormTest::windowIsAToolWindowOnTopCentredOverItsOwner()
{
    runDialog(0x378, [](TfrmSelectPort* d) {
        const Qt::WindowFlags flags = d->windowFlags();
        // Window types share bits: Qt::Tool includes those of Qt::Dialog and Qt::Popup. The type
        // is therefore masked out and compared whole, as a test of single bits would let another
        // type pass.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint)));
        // The owner lies away from the middle of the screen, so that a dialog centred on
        // the screen instead shows here.
        const QPoint offset =
            d->frameGeometry().center() - d->parentWidget()->frameGeometry().center();
        // manhattanLength adds the distances along both axes. The two pixels leave room for
        // rounding, since center() gives whole pixels.
        QVERIFY2(
            offset.manhattanLength() <= 2,
            qPrintable(
                QStringLiteral("%1 px from the owner's centre").arg(offset.manhattanLength())));
    });
}

void PortSelectFormTest::radioChoicesEnableTheEditForTheThirdOnly()
{
    runDialog(0x378, [](TfrmSelectPort* d) {
        clickRadio(radio(d, "rdoPortCustom"));
        QVERIFY(edit(d)->isEnabled());
        // Each fixed choice is reached from the third, when the edit is enabled, so that it can be
        // seen turning off. Coming straight from 378 it would be disabled already.
        clickRadio(radio(d, "rdoPort2"));
        QVERIFY(!edit(d)->isEnabled());
        QVERIFY(!radio(d, "rdoPortCustom")->isChecked());
        clickRadio(radio(d, "rdoPortCustom"));
        clickRadio(radio(d, "rdoPort1"));
        QVERIFY(!edit(d)->isEnabled());
        QVERIFY(!radio(d, "rdoPort2")->isChecked());
    });
}

// The result is the address itself. Typed text is read as hexadecimal in either case: 3bc is 3*256
// + 11*16 + 12 = 956. FFFFFFFF fills all 32 bits, which is -1 as a signed number.
void PortSelectFormTest::okGivesTheChosenAddress_data()
{
    QTest::addColumn<int>("currentPort");
    QTest::addColumn<QString>("choice"); // a radio button, or the text typed for the third
    QTest::addColumn<int>("result");
    QTest::newRow("first choice gives 0x378") << 0x3BC << "rdoPort1" << 0x378;
    QTest::newRow("second choice gives 0x278") << 0x378 << "rdoPort2" << 0x278;
    QTest::newRow("shown custom address unchanged") << 0x3BC << "rdoPortCustom" << 0x3BC;
    QTest::newRow("typed 3bc read as hexadecimal, 956") << 0x378 << "3bc" << 956;
    QTest::newRow("typed 278 gives 632 like the second choice") << 0x378 << "278" << 632;
    QTest::newRow("typed 2 gives 2, which the caller takes as cancel") << 0x378 << "2" << 2;
    QTest::newRow("typed FFFFFFFF gives -1, which the caller ignores") << 0x378 << "FFFFFFFF" << -1;
}

void PortSelectFormTest::okGivesTheChosenAddress()
{
    QFETCH(int, currentPort);
    QFETCH(QString, choice);
    QFETCH(int, result);
    const int r = runDialog(currentPort, [&](TfrmSelectPort* d) {
        // Text such as 3bc names no radio button, so the lookup gives null and the text is typed
        // instead.
        if (QRadioButton* r = radio(d, choice.toLatin1().constData()))
            clickRadio(r);
        else
            chooseCustom(d, choice);
        QTest::mouseClick(button(d, "btnOk"), Qt::LeftButton);
        // Needed above all for the row that expects 2: if OK had left the dialog open, runDialog
        // would cancel it and the result would be 2 as well.
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(r, result);
}

void PortSelectFormTest::addressZeroKeepsTheDialogOpen()
{
    const int r = runDialog(0x378, [](TfrmSelectPort* d) {
        chooseCustom(d, QStringLiteral("0"));
        QTest::mouseClick(button(d, "btnOk"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        // Still usable: a good address now ends it.
        chooseCustom(d, QStringLiteral("3BC"));
        QTest::mouseClick(button(d, "btnOk"), Qt::LeftButton);
    });
    // Shows that the second OK ended the dialog; a cancel by runDialog would give 2.
    QCOMPARE(r, 0x3BC);
}

void PortSelectFormTest::badHexTextIsReportedAndKeepsTheChoice()
{
    QString title, text;
    // NoIcon and the empty strings match none of the expected values, so a report that never
    // appears fails the checks.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const int r = runDialog(0x378, [&](TfrmSelectPort* d) {
        chooseCustom(d, QStringLiteral("xyz"));
        // Has to be registered before the click on OK: the message box is modal and holds up that
        // click until its own Ok is pressed. The three variables are filled by the time mouseClick
        // returns.
        answerNextModalOf<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(button(d, "btnOk"), Qt::LeftButton);
        QCOMPARE(text, QStringLiteral("'$xyz' is not a valid integer value."));
        QCOMPARE(title, QStringLiteral("Board Programmer"));
        QCOMPARE(icon, QMessageBox::Critical);
        // The dialog takes the activation back from the report; the choice stays as it was.
        d->activateWindow();
        // Coming back from another window sets the choice from currentPort again, which would
        // check rdoPort1 here. Waiting for the activation makes sure that the checks below would
        // see such a reset.
        QVERIFY(QTest::qWaitForWindowActive(d));
        QVERIFY(d->isVisible());
        QVERIFY(radio(d, "rdoPortCustom")->isChecked());
        QVERIFY(edit(d)->isEnabled());
        QCOMPARE(edit(d)->text(), QStringLiteral("xyz"));
        // The user mends the text.
        edit(d)->clear();
        QTest::keyClicks(edit(d), QStringLiteral("2f8"));
        QTest::mouseClick(button(d, "btnOk"), Qt::LeftButton);
    });
    QCOMPARE(r, 0x2F8);
}

void PortSelectFormTest::cancelAfterAChangeGivesTwo()
{
    const int r = runDialog(0x378, [](TfrmSelectPort* d) {
        // OK would accept 3BC, so the result 2 shows that Cancel drops a pending choice.
        chooseCustom(d, QStringLiteral("3BC"));
        QTest::mouseClick(button(d, "btnCancel"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(r, 2);
}

void PortSelectFormTest::onlyTheButtonsEndTheDialog_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Return on OK") << "Return";
    QTest::newRow("Enter in the edit") << "Enter";
    QTest::newRow("the window manager's close") << "close";
}

void PortSelectFormTest::onlyTheButtonsEndTheDialog()
{
    QFETCH(QString, action);
    const int r = runDialog(0x378, [&](TfrmSelectPort* d) {
        // A good address is entered so that an action wrongly taken as OK would end the dialog
        // with 0x3BC. With bad text the dialog would stay open anyway and the test would prove
        // nothing.
        chooseCustom(d, QStringLiteral("3BC"));
        if (action == QLatin1String("Escape")) {
            QTest::keyClick(edit(d), Qt::Key_Escape);
        } else if (action == QLatin1String("Return")) {
            button(d, "btnOk")->setFocus();
            QTest::keyClick(button(d, "btnOk"), Qt::Key_Return);
        } else if (action == QLatin1String("Enter")) {
            QTest::keyClick(edit(d), Qt::Key_Enter);
        } else {
            d->close();
        }
        QVERIFY(d->isVisible());
    });
    QCOMPARE(r, 2); // ended by the Cancel of runDialog
}

void PortSelectFormTest::comingBackFromAnotherWindowActivatesAgain()
{
    // Opening with 0x278 checks the second choice. The callback then changes both the choice and a
    // label, so that each can be seen going back.
    runDialog(0x278, [](TfrmSelectPort* d) {
        chooseCustom(d, QStringLiteral("3BC"));
        radio(d, "rdoPort1")->setText(QStringLiteral("changed"));

        QWidget other;
        // exec() makes the dialog modal, which blocks ordinary windows. A newer application-modal
        // window is let through and can take the activation.
        other.setWindowModality(Qt::ApplicationModal);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // While open, this window blocks the dialog in turn, so it has to close before the dialog
        // can become active.
        other.close();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));

        QVERIFY(radio(d, "rdoPort2")->isChecked());
        QVERIFY(!edit(d)->isEnabled());
        QCOMPARE(radio(d, "rdoPort1")->text(), QStringLiteral("LPT1 [378]"));
    });
}

// QTEST_MAIN creates the QApplication that widgets need before it runs the tests. The moc file is
// included after the class because it defines that class's Q_OBJECT members.
QTEST_MAIN(PortSelectFormTest)
#include "test_portselectform.moc"
