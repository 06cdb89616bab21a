// The main window's tab strip and status page, apart from the window.
#include "controls/command.h"
#include "controls/statuspage.h"
#include "controls/tabstrip.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

class tst_MainWindowParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionLines_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two words") << "Current Status" << QStringList { "Current", "Status" };
        // "Chat Room Users" has 15 characters, with spaces at 4 and 9. The middle is 7.5, so the
        // break at 9 (1.5 away) wins over the one at 4 (3.5 away).
        QTest::newRow("three words, break nearest the middle")
            << "Chat Room Users" << QStringList { "Chat Room", "Users" };
        // With only one space the break is taken there, however uneven the two halves are.
        QTest::newRow("long first word")
            << "Active Conversation" << QStringList { "Active", "Conversation" };
        QTest::newRow("one word") << "Status" << QStringList { "Status" };
        // An empty caption still gives one empty line, not an empty list.
        QTest::newRow("empty") << "" << QStringList { "" };
    }
    void captionLines()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, lines);
        QCOMPARE(TabStrip::captionLines(caption), lines);
    }

    // Every tab is tall enough for two lines and the three share a narrow strip in full.
    void tabsFitANarrowStrip()
    {
        TabStrip strip;
        // 214 pixels is less than the three captions need on one line
        // (captionsOnOneLineWhenTheyFit checks that), so every tab here has to wrap.
        strip.setFixedWidth(214);
        for (const char *caption : { "Chat Room Users", "Current Status", "Active Conversation" })
            strip.addTab(QString::fromLatin1(caption));
        strip.show();
        // Tab geometry is checked only once the strip is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const int lineSpacing = QFontMetrics(strip.font()).lineSpacing();
        int width = 0;
        for (int i = 0; i < strip.count(); ++i) {
            QVERIFY(strip.tabRect(i).height() >= 2 * lineSpacing);
            width += strip.tabRect(i).width();
        }
        QVERIFY(width <= 214);
    }

    // Wide enough, the captions stand on one line and the tabs are one line tall; narrower, they
    // wrap onto two again.
    void captionsOnOneLineWhenTheyFit()
    {
        TabStrip strip;
        const QStringList captions { "Chat Room Users", "Current Status", "Active Conversation" };
        for (const QString &caption : captions)
            strip.addTab(caption);
        const QFontMetrics metrics(strip.font());
        int textWidth = 0;
        for (const QString &caption : captions)
            textWidth += metrics.horizontalAdvance(caption);
        // oneLineWidth must leave room for every caption's full advance, side by side.
        QVERIFY(strip.oneLineWidth() >= textWidth);
        // This makes sure that 214 pixels is a real narrowing, one that forces the captions to
        // wrap further down.
        QVERIFY(strip.oneLineWidth() > 214);

        strip.setFixedWidth(strip.oneLineWidth());
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QVERIFY(strip.oneLine());
        for (int i = 0; i < strip.count(); ++i) {
            QVERIFY(strip.tabRect(i).height() < 2 * metrics.lineSpacing());
            QVERIFY(strip.tabRect(i).width() >= metrics.horizontalAdvance(captions.at(i)));
        }
        // sizeHint follows the layout mode, so a parent layout is given the one-line height.
        QVERIFY(strip.sizeHint().height() < 2 * metrics.lineSpacing());

        strip.setFixedWidth(214);
        // QTRY_ is used because the return to two lines follows the resize through the event loop,
        // not at once.
        QTRY_VERIFY(!strip.oneLine());
        for (int i = 0; i < strip.count(); ++i)
            QTRY_VERIFY(strip.tabRect(i).height() >= 2 * metrics.lineSpacing());
        QVERIFY(strip.sizeHint().height() >= 2 * metrics.lineSpacing());
    }

    void statusPage()
    {
        StatusPage page;
        QCOMPARE(page.objectName(), QStringLiteral("fStatus"));
        QCOMPARE(page.cmdMode()->objectName(), QStringLiteral("cmdMode"));
        const QList<QLineEdit *> boxes { page.txtMessageSent(), page.txtMessageReceived(),
            page.txtRoomChange(), page.txtSentAt() };
        const QStringList names { "txtMessageSent", "txtMessageReceived", "txtRoomChange",
            "txtSentAt" };
        for (int i = 0; i < boxes.size(); ++i) {
            QLineEdit *box = boxes.at(i);
            QCOMPARE(box->objectName(), names.at(i));
            QVERIFY(box->isReadOnly());
            QCOMPARE(box->focusPolicy(), Qt::NoFocus);
            QVERIFY(box->font().bold());
            // Each of the four boxes is expected to have a light grey Base colour of (224, 224,
            // 224).
            QCOMPARE(box->palette().color(QPalette::Base), QColor(224, 224, 224));
            QVERIFY(box->text().isEmpty());
        }
        QStringList captions;
        // The comparison below is ordered, so the labels must be found in exactly this order.
        for (const QLabel *label : page.findChildren<QLabel *>())
            captions << label->text();
        QCOMPARE(captions,
            (QStringList {
                "Sent :", "Received :", "Last Room Change at :", "Last Message Sent at :" }));
    }
};

// QTEST_MAIN builds a full application object, which the widgets need.
QTEST_MAIN(tst_MainWindowParts)
#include "tst_mainwindowparts.moc"
