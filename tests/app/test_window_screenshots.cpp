// Pictures of the main window on a real display, for a person to look at: at its minimum size,
// on the Multi-Frequency page while hopping, and on the Custom page with 13 rows scrolled. Each
// must show something drawn; where DEMOBOARD_SCREENSHOTS names a folder, they are saved there.

#include "windowfixture.h"

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

class TestWindowScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> w;

    // The window (the main window unless another is given) as the screen shows it, saved
    // under `name` where asked for.
    void takePicture(const char* name, QWidget* window = nullptr)
    {
        if (!window)
            window = &w->form;
        // Drawn now: the display server takes the picture after the drawing it was sent.
        QApplication::processEvents();
        window->repaint();
        QImage picture;
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            picture = window->screen()->grabWindow(0).toImage().copy(window->frameGeometry());
        else
            picture = window->grab().toImage();
        QVERIFY(!picture.isNull());
        const QRgb corner = picture.pixel(0, 0);
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; y += 5)
            for (int x = 0; x < picture.width() && !drawn; x += 5)
                drawn = picture.pixel(x, y) != corner;
        QVERIFY(drawn);

        const QString folder = qEnvironmentVariable("DEMOBOARD_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        const QString file = QDir(folder).filePath(QString::fromLatin1(name) + ".png");
        QVERIFY2(picture.save(file), qPrintable("can't save " + file));
    }

private slots:
    void init()
    {
        w = std::make_unique<WindowFixture>();
        QVERIFY(w->start());
    }

    void cleanup() { w.reset(); }

    void mainWindowAtItsMinimumSize()
    {
        QVERIFY(w->chooseChip(0));
        w->click("btnSendLatches");
        w->form.resize(1, 1);
        QTRY_COMPARE(w->form.size(), w->form.minimumSize());
        takePicture("main-window-minimum-size");
    }

    void multiFrequencyPageWhileHopping()
    {
        QVERIFY(w->chooseChip(0));
        w->click("btnSendLatches");
        w->field("edtMultiFreq2")->setText("760");
        w->field("edtMultiTimer")->setText("100");
        w->click("btnShowMultiFreq");
        w->click("btnMultiStart");
        QTRY_VERIFY(w->get<QLabel>("lblMultiHopState")->text().contains("3 hops"));
        takePicture("multi-frequency-hopping");
        w->click("btnMultiEnd");
    }

    void customPageWithThirteenRowsScrolled()
    {
        QVERIFY(w->chooseChip(3));
        QWidget* rows = w->get("sbxCustomRegistersContents");
        for (int row = 0; row < 13; ++row) {
            w->click("SpeedButton2");
            auto* binary = qobject_cast<QLineEdit*>(rows->childAt(4, 8 + 25 * row + 1));
            QVERIFY(binary);
            binary->setText(QString::number(0x100000 + 0x1111 * row, 2));
        }
        auto* area = w->get<QScrollArea>("sbxCustomRegisters");
        QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        takePicture("custom-page-13-rows-scrolled");
    }

    // Every field of each chip shown whole: no column narrower than its texts and editors,
    // and on a screen of 1080 lines every row in view.
    void registerFieldsWindowOfEachChip_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("name");
        QTest::newRow("ADF4110 family") << 0 << "register-fields-adf4110";
        QTest::newRow("LMX2326") << 1 << "register-fields-lmx2326";
    }

    void registerFieldsWindowOfEachChip()
    {
        QFETCH(int, chip);
        QFETCH(QString, name);
        QVERIFY(w->chooseChip(chip));
        w->get<QAction>("mnuRegisterFields")->trigger();
        auto* window = w->get("frmRegisterFields");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* tree = w->get<QTreeWidget>("tvwRegisterFields");
        const QAbstractItemView* view = tree; // the tree's own hint, public through its base
        for (int column = 0; column < tree->columnCount(); ++column)
            QVERIFY2(tree->columnWidth(column) >= view->sizeHintForColumn(column),
                     qPrintable(tree->headerItem()->text(column)));
        QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
        if (window->screen()->availableGeometry().height() >= 1000)
            QCOMPARE(tree->verticalScrollBar()->maximum(), 0);
        takePicture(qPrintable(name), window);
    }
};

QTEST_MAIN(TestWindowScreenshots)
#include "test_window_screenshots.moc"
