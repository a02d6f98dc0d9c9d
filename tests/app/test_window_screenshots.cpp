// Pictures of the main window on a real display, for a person to look at: at its minimum size,
// on the Multi-Frequency page while hopping, on the Custom page with 13 rows scrolled, and with
// its about box. Each must show something drawn; where DEMOBOARD_SCREENSHOTS names a folder,
// they are saved there. Beside them, what a test can see of the same layouts: the Custom page's
// texts whole and off the edges, a minimum height that fits a 1080-line screen at 200 %, and
// the about box over the window's middle.

#include "dialogs/about.h"
#include "dialogs/boardlinkform.h"
#include "support/fakelinks.h"
#include "support/modal.h"
#include "windowfixture.h"

#include <QAction>

#include <QDir>
#include <QLabel>
#include <QListWidget>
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

    // A 1080-line screen at 200 % is 540 px high. Where the window system gives the window no
    // frame (a bare X server), room is left for a title bar of 40 px.
    void theMinimumHeightFitsAHalfHeightScreen()
    {
        constexpr int screenHeight = 540;
        constexpr int titleBarRoom = 40;
        for (int chip : {0, 1, 3}) {
            QVERIFY(w->chooseChip(chip));
            w->form.resize(1, 1);
            QTRY_COMPARE(w->form.size(), w->form.minimumSize());
            const int frame = w->form.frameGeometry().height() - w->form.height();
            const int height = w->form.minimumSize().height() + std::max(frame, titleBarRoom);
            QVERIFY2(
                height <= screenHeight,
                qPrintable(
                    QStringLiteral("chip %1: %2 px high with the frame").arg(chip).arg(height)));
        }
    }

    // The Custom page's notice keeps off the page's edges and shows every line; the headings
    // show whole and keep apart.
    void theCustomPagesTextsShowWhole()
    {
        QVERIFY(w->chooseChip(3));
        w->form.resize(1, 1);
        QTRY_COMPARE(w->form.size(), w->form.minimumSize());
        auto* notice = w->get<QLabel>("lblCustomWarning");
        const int margin = notice->margin();
        const QRect text = notice->contentsRect().adjusted(margin, margin, -margin, -margin);
        QVERIFY2(text.left() >= 4 && notice->width() - 1 - text.right() >= 4 && text.top() >= 2,
                 qPrintable(QStringLiteral("the notice's text at %1, %2 to %3 of %4 px")
                                .arg(text.left())
                                .arg(text.top())
                                .arg(text.right())
                                .arg(notice->width())));
        QVERIFY2(notice->heightForWidth(notice->width()) <= notice->height(),
                 qPrintable(QStringLiteral("the notice needs %1 px, has %2")
                                .arg(notice->heightForWidth(notice->width()))
                                .arg(notice->height())));
        // Where each heading's text is drawn (a centred label's text about its middle) and the
        // row's "+" button: whole within the label, each clear of the next.
        std::vector<std::pair<QString, QRect>> drawn;
        for (const char* name : {"lblCusBinary", "lblCusHex", "lblCustomLen"}) {
            auto* label = w->get<QLabel>(name);
            const int advance = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(advance <= label->width(), name);
            QRect place = label->geometry();
            place.setLeft(place.left() + (place.width() - advance) / 2);
            place.setWidth(advance);
            drawn.emplace_back(label->text(), place);
        }
        drawn.emplace_back("+", w->get("SpeedButton2")->geometry());
        for (std::size_t i = 0; i + 1 < drawn.size(); ++i)
            QVERIFY2(drawn[i].second.right() < drawn[i + 1].second.left(),
                     qPrintable(QStringLiteral("'%1' ends at %2, '%3' begins at %4")
                                    .arg(drawn[i].first)
                                    .arg(drawn[i].second.right())
                                    .arg(drawn[i + 1].first)
                                    .arg(drawn[i + 1].second.left())));
        takePicture("custom-page");
    }

    // The board link dialog on GPIO with two chips found: every caption and every device
    // found shows whole.
    void theBoardLinkDialogShowsItsTextsWhole()
    {
        auto gpio = std::make_shared<FakeGpioSystem>();
        gpio->addChip("pinctrl-bcm2711", 58);
        gpio->addChip("raspberrypi-exp-gpio", 8);
        TfrmBoardLink dialog(&w->form, parseLinkChoice("gpio:gpiochip0:strobe=17,d0=!27,d5=22"),
                             {ParportDirectory("/nonexistent"), gpio, nullptr});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible())
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
        auto* found = dialog.findChild<QListWidget*>("lstFoundDevices");
        QCOMPARE(found->count(), 2);
        for (int row = 0; row < found->count(); ++row)
            QVERIFY2(found->visualItemRect(found->item(row)).right() < found->viewport()->width(),
                     qPrintable(found->item(row)->text()));
        takePicture("board-link-dialog", &dialog);
    }

    void theAboutBoxIsCentredOnTheWindow()
    {
        // The window away from the screen's middle, so that a box centred there shows.
        w->form.move(w->form.screen()->availableGeometry().topLeft() + QPoint(10, 10));
        QTRY_VERIFY(w->form.pos().x() < 100);
        QPoint offset(1000, 1000);
        QPoint frame;
        answerNextModalOf<TAboutBox>([&](TAboutBox* box) {
            if (QTest::qWaitForWindowExposed(box)) {
                offset = box->frameGeometry().center() - w->form.frameGeometry().center();
                frame = box->geometry().topLeft() - box->frameGeometry().topLeft();
                takePicture("about-box", box);
            }
            box->done(1);
        });
        w->get<QAction>("mnuAbout")->trigger();
        QVERIFY2(
            offset.manhattanLength() <= frame.manhattanLength() + 2,
            qPrintable(
                QStringLiteral("%1 px from the window's centre").arg(offset.manhattanLength())));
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
