// The window's own small widgets: the banner picture, the two-half spin button and the
// check box with its caption on the left.

#include "app/bannerimage.h"
#include "app/captionleftcheckbox.h"
#include "app/spinbutton.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

// Checks three small widgets by their results: the rectangle a banner picture is given, the
// signals a spin button sends and the state a check box ends in. Qt Test runs each private slot as
// a test, once for every row of the slot with the same name plus _data, and QFETCH reads that
// row's columns by name. The tests share no widgets, since each builds its own, but initTestCase
// must run first so that the banner resource can be found.
class TestWindowWidgets : public QObject {
    Q_OBJECT

private slots:
    // The pictures live in the widgets library, which the test links statically.
    void initTestCase() { Q_INIT_RESOURCE(demoboard); }

    void bannerIsCentredScaledAndAtMost52High_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QRect>("expected");
        // A 750 x 104 picture.
        QTest::newRow("the banner panel: held to 52 high")
            << QSize(566, 55) << QRect(95, 1, 375, 52);
        // Halves are rounded down: 104 to 52 high makes 750 into 375 wide, and (1200 - 375) / 2 =
        // 412.5 gives x = 412.
        QTest::newRow("a wide window: still 52 high") << QSize(1200, 55) << QRect(412, 1, 375, 52);
        // The width is the limit here: 300 / 750 = 0.4, and 104 * 0.4 = 41.6 is cut to 41, leaving
        // (55 - 41) / 2 = 7 above.
        QTest::newRow("narrower than the picture: fits the width")
            << QSize(300, 55) << QRect(0, 7, 300, 41);
        QTest::newRow("lower than 52: fits the height") << QSize(566, 26) << QRect(189, 0, 187, 26);
    }

    void bannerIsCentredScaledAndAtMost52High()
    {
        QFETCH(QSize, area);
        QFETCH(QRect, expected);
        BannerImage banner;
        QPixmap picture(750, 104);
        picture.fill(Qt::blue);
        banner.setPicture(picture);
        banner.setMaxPictureHeight(52);
        QCOMPARE(banner.pictureRect(area), expected);
    }

    // The banner's bare pixels come out as drawn: not shifted, flipped or with red and blue
    // swapped. The corner is white, the wordmark navy, the spectrum's peak amber.
    void bannerPixelsReadAsDrawn()
    {
        const QImage banner =
            rawRgbPicture(QStringLiteral(":/banner.rgb"), QSize(750, 104)).toImage();
        QCOMPARE(banner.size(), QSize(750, 104));
        QCOMPARE(banner.pixelColor(0, 0), QColor(Qt::white));
        const QColor navy = banner.pixelColor(128, 31);
        // Comparing the channels' order catches a red and blue swap without tying the test to an
        // exact shade; the upper limit on blue keeps the colour dark.
        QVERIFY2(navy.blue() > navy.green() && navy.green() > navy.red() && navy.blue() < 160,
                 qPrintable(navy.name()));
        const QColor amber = banner.pixelColor(482, 82);
        QVERIFY2(amber.red() > amber.green() && amber.green() > amber.blue() && amber.red() > 200,
                 qPrintable(amber.name()));
        // Pixels of another size are no picture.
        QVERIFY(rawRgbPicture(QStringLiteral(":/banner.rgb"), QSize(750, 103)).isNull());
        QVERIFY(rawRgbPicture(QStringLiteral(":/no-such-picture.rgb"), QSize(1, 1)).isNull());
    }

    void spinButtonHalves_data()
    {
        QTest::addColumn<int>("pressY");
        QTest::addColumn<int>("releaseY");
        QTest::addColumn<int>("tops");
        QTest::addColumn<int>("bottoms");
        QTest::newRow("upper half") << 3 << 3 << 1 << 0;
        QTest::newRow("lower half") << 19 << 19 << 0 << 1;
        QTest::newRow("pressed on one half, released on the other") << 3 << 19 << 0 << 0;
        QTest::newRow("released outside") << 3 << 40 << 0 << 0;
    }

    void spinButtonHalves()
    {
        QFETCH(int, pressY);
        QFETCH(int, releaseY);
        QFETCH(int, tops);
        QFETCH(int, bottoms);
        SpinButton spin;
        spin.resize(17, 22);
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));
        // The spies are attached before the press, so they count every click signal the gesture
        // causes.
        QSignalSpy top(&spin, &SpinButton::topClick);
        QSignalSpy bottom(&spin, &SpinButton::bottomClick);
        QTest::mousePress(&spin, Qt::LeftButton, {}, QPoint(8, pressY));
        // The pointer moves before the release, as with a real mouse. A half counts as clicked
        // only if press and release both fall on it: 3 then 19 crosses the 22-pixel button's
        // middle, and 40 is below it.
        QTest::mouseMove(&spin, QPoint(8, releaseY));
        QTest::mouseRelease(&spin, Qt::LeftButton, {}, QPoint(8, releaseY));
        QCOMPARE(top.count(), tops);
        QCOMPARE(bottom.count(), bottoms);
    }

    void checkBoxTogglesOnItsCaptionAndItsBox()
    {
        CaptionLeftCheckBox box(QStringLiteral("Fastlock On"));
        box.resize(190, 17);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The caption lies at the left, so x = 10 hits it, while x = 183 of 190 hits the box. The
        // second click undoes the first, so the order matters.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(10, 8));
        QVERIFY(box.isChecked());
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(183, 8));
        QVERIFY(!box.isChecked());
    }
};

QTEST_MAIN(TestWindowWidgets)
#include "test_window_widgets.moc"
