#include "dialogs/about.h"
#include "dialogs/errorreport.h"

#include "tests/dialogs/projectversion.h"
#include "tests/support/modal.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

QLabel* label(QWidget* box, const char* name)
{
    return box->findChild<QLabel*>(QString::fromLatin1(name));
}
QPushButton* okButton(QWidget* box)
{
    return box->findChild<QPushButton*>(QStringLiteral("OKButton"));
}

struct Shown {
    QString title, productName, version, notice;
    bool iconShown = false;
};

Shown shown(QWidget* box)
{
    return {box->windowTitle(), label(box, "lblProductName")->text(),
            label(box, "lblVersion")->text(), label(box, "lblCopyright")->text(),
            !label(box, "icnProgramIcon")->pixmap().isNull()};
}

// Opens an about box as the main window does and returns its modal result. `use` works on
// the box once it is active; a box still open after it is closed with OK.
int runAbout(const std::function<void(TAboutBox*)>& prepare,
             const std::function<void(TAboutBox*)>& use)
{
    // The owner lies away from the middle of the screen, so that a box centred on the screen
    // instead shows.
    QWidget owner;
    owner.setGeometry(40, 200, 400, 300);
    owner.show();
    TAboutBox box(&owner);
    prepare(&box);
    answerNextModalOf<TAboutBox>([&use](TAboutBox* b) {
        if (QTest::qWaitForWindowActive(b))
            use(b);
        else
            QTest::qFail("the about box did not become active", __FILE__, __LINE__);
        if (b->isVisible())
            okButton(b)->click();
    });
    return box.exec();
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QPixmap icon(32, 32);
        icon.fill(Qt::red);
        QApplication::setWindowIcon(QIcon(icon));
    }

    void showsTitleIconVersionAndNotice();
    void showsTheApplicationTitleOfTheMoment();
    void okAndEnterCloseWithOne_data();
    void okAndEnterCloseWithOne();
    void unreadableVersionIsReportedAndTheBoxStillCloses();
};

void AboutTest::showsTitleIconVersionAndNotice()
{
    ErrorReport::setApplicationTitle(QStringLiteral("Board Configuration"));
    Shown first, second;
    runAbout([](TAboutBox*) {}, [&](TAboutBox* b) { first = shown(b); });
    runAbout([](TAboutBox*) {},
             [&](TAboutBox* b) {
                 second = shown(b);
                 QCOMPARE(b->size(), QSize(298, 218));
                 // Centred on the owner, frames included.
                 const QPoint offset =
                     b->frameGeometry().center() - b->parentWidget()->frameGeometry().center();
                 const QPoint frame = b->geometry().topLeft() - b->frameGeometry().topLeft();
                 QVERIFY2(offset.manhattanLength() <= frame.manhattanLength() + 2,
                          qPrintable(QStringLiteral("%1 px from the owner's centre")
                                         .arg(offset.manhattanLength())));
                 QCOMPARE(QApplication::focusWidget(), okButton(b));
             });

    QCOMPARE(first.title, QStringLiteral("About"));
    QCOMPARE(first.productName, QStringLiteral("Board Configuration"));
    QCOMPARE(first.version, QString::fromStdString(projectFileVersion()));
    QVERIFY(first.iconShown);
    QVERIFY(!first.notice.isEmpty() && first.notice != QLatin1String("lblCopyright"));
    // A second box shows the same: nothing is kept between openings.
    QCOMPARE(second.title, first.title);
    QCOMPARE(second.productName, first.productName);
    QCOMPARE(second.version, first.version);
    QCOMPARE(second.notice, first.notice);
}

void AboutTest::showsTheApplicationTitleOfTheMoment()
{
    ErrorReport::setApplicationTitle(QStringLiteral("Board Programmer"));
    QString before;
    runAbout([](TAboutBox*) {}, [&](TAboutBox* b) { before = shown(b).productName; });
    ErrorReport::setApplicationTitle(QStringLiteral("Board Configuration"));
    QString after;
    runAbout([](TAboutBox*) {}, [&](TAboutBox* b) { after = shown(b).productName; });
    QCOMPARE(before, QStringLiteral("Board Programmer"));
    QCOMPARE(after, QStringLiteral("Board Configuration"));
}

void AboutTest::okAndEnterCloseWithOne_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Enter answered by the default button") << true;
}

void AboutTest::okAndEnterCloseWithOne()
{
    QFETCH(bool, enter);
    const int r = runAbout([](TAboutBox*) {},
                           [&](TAboutBox* b) {
                               if (enter)
                                   QTest::keyClick(b, Qt::Key_Return);
                               else
                                   QTest::mouseClick(okButton(b), Qt::LeftButton);
                               QVERIFY(!b->isVisible());
                           });
    QCOMPARE(r, 1);
}

void AboutTest::unreadableVersionIsReportedAndTheBoxStillCloses()
{
    ErrorReport::setApplicationTitle(QStringLiteral("Board Configuration"));
    QTemporaryFile noRecord;
    QVERIFY(noRecord.open());
    noRecord.write(QByteArray(4096, 'x'));
    noRecord.close();

    // Every report that opens is counted and answered, so that a report coming back again
    // fails the test instead of blocking it.
    int reports = 0;
    QString title, text;
    QTimer answerReports;
    answerReports.setInterval(10);
    connect(&answerReports, &QTimer::timeout, [&] {
        if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++reports;
            title = m->windowTitle();
            text = m->text();
            m->button(QMessageBox::Ok)->click();
        }
    });
    answerReports.start();
    QWidget owner;
    owner.show();
    TAboutBox box(&owner);
    box.programFile = noRecord.fileName();
    Shown after;
    answerNextModalOf<TAboutBox>([&](TAboutBox* b) {
        [&] {
            // The activation reads the version and reports the error at once.
            QVERIFY(QTest::qWaitFor([&] { return reports > 0; }));
            // The box takes the activation back from the report without reading the version
            // again, and stays open.
            b->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(b));
            QTest::qWait(50);
            QCOMPARE(QApplication::activeModalWidget(), b);
            after = shown(b);
            QTest::mouseClick(okButton(b), Qt::LeftButton);
        }();
        if (b->isVisible())
            okButton(b)->click();
    });
    const int r = box.exec();
    QCOMPARE(r, 1);
    QCOMPARE(reports, 1);
    QCOMPARE(text, QStringLiteral("Fixed file info not available."));
    QCOMPARE(title, QStringLiteral("Board Configuration"));
    QCOMPARE(after.version, QStringLiteral("Version unknown"));
    QCOMPARE(after.productName, QStringLiteral("Board Configuration"));
    QVERIFY(!after.notice.isEmpty() && after.notice != QLatin1String("lblCopyright"));
}

QTEST_MAIN(AboutTest)
#include "test_about.moc"
