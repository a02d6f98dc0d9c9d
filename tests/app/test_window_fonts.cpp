// The window's texts fit their controls when Tahoma is missing and a wider face stands in.

#include "app/mainform.h"
#include "links/PortAddressLink.h"
#include "support/RecordingLink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

class TestWindowFonts : public QObject {
    Q_OBJECT

private slots:
    void textsFitWithASubstituteFace()
    {
        // Deliberately not registering the window's faces; DejaVu Sans is wider than Tahoma.
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
        RecordingLink link;
        PortAddressLink board(link);
        TfrmMainForm form(board);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* pages = form.findChild<QTabWidget*>(QStringLiteral("pclPageInterface"));
        for (int index = 0; index < pages->count(); ++index)
            pages->setTabVisible(index, true);
        QVERIFY(QFontInfo(form.font()).family() != QStringLiteral("Tahoma"));

        QStringList clipped;
        for (QLabel* label : form.findChildren<QLabel*>()) {
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            const QFontMetrics metrics = label->fontMetrics();
            if (metrics.horizontalAdvance(label->text()) > label->width() ||
                metrics.height() > label->height())
                clipped << label->objectName();
        }
        for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
            if (button->text().isEmpty())
                continue;
            // Room for the frame of a push button, the box of a check box.
            const int chrome = qobject_cast<QPushButton*>(button) ? 12
                               : qobject_cast<QCheckBox*>(button) ? 20
                                                                  : 0;
            const QString caption = QString(button->text()).remove(QLatin1Char('&'));
            if (button->fontMetrics().horizontalAdvance(caption) + chrome > button->width() ||
                button->fontMetrics().height() > button->height())
                clipped << button->objectName();
        }
        QCOMPARE(clipped, QStringList());

        // The widened labels still end before the fields they name.
        for (const char* name :
             {"lblBasicRefFreq", "lblBasicChanFreq", "lblBasicOutputFreq", "lblAdvNumDevide"}) {
            auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(label->geometry().right() < 186, name);
        }
    }
};

QTEST_MAIN(TestWindowFonts)
#include "test_window_fonts.moc"
