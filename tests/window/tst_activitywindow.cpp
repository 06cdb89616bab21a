#include "window/activitywindow.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A day of activity on a fixed clock: a quiet night, a busy afternoon, the hour under way.
void busyDay(BotActivity &activity, QDateTime &now)
{
    const QDate day(2026, 3, 14);
    for (int hour = 0; hour <= 15; ++hour) {
        now = QDateTime(day, QTime(hour, 10));
        const int busy = hour < 7 ? 0 : hour - 6;
        for (int i = 0; i < busy * 3; ++i)
            activity.count(BotActivity::AnsweredFromTraining);
        for (int i = 0; i < busy; ++i)
            activity.count(BotActivity::AnsweredWithDefault);
        if (hour % 4 == 0)
            activity.count(BotActivity::OverLimit);
        for (int i = 0; i < (hour >= 9 ? 2 : 0); ++i)
            activity.count(BotActivity::RoomPost);
        for (int i = 0; i < (hour >= 12 ? 6 : 0); ++i)
            activity.count(BotActivity::AutoIM);
    }
}

} // namespace

class tst_ActivityWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scaleTop_data()
    {
        QTest::addColumn<quint64>("largest");
        QTest::addColumn<quint64>("top");
        QTest::newRow("nothing") << quint64(0) << quint64(5);
        QTest::newRow("5") << quint64(5) << quint64(5);
        QTest::newRow("6") << quint64(6) << quint64(10);
        QTest::newRow("11") << quint64(11) << quint64(20);
        QTest::newRow("21") << quint64(21) << quint64(50);
        QTest::newRow("999") << quint64(999) << quint64(1000);
    }
    void scaleTop()
    {
        QFETCH(quint64, largest);
        QTEST(ActivityChart::scaleTop(largest), "top");
    }

    // The bars in the kinds' colours, the hour under way on the right; the totals beneath;
    // both follow the counts as they come. A PNG of it goes to NATTERLY_SHOTS when set.
    void paintsTheDayAndFollows()
    {
        QDateTime now;
        BotActivity activity([&now] { return now; });
        busyDay(activity, now);
        ActivityWindow window(&activity);
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *totals = window.findChild<QLabel *>(QStringLiteral("activityTotals"));
        auto *chart = window.findChild<ActivityChart *>(QStringLiteral("activityChart"));
        QVERIFY(totals && chart);
        QCOMPARE(totals->textFormat(), Qt::PlainText);
        QCOMPARE(totals->text(), QStringLiteral("Since the start: ") + activity.totalsLine());

        const QImage image = chart->grab().toImage();
        const QByteArray shots = qgetenv("NATTERLY_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(shots));
            QVERIFY(window.grab().save(
                QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("activity.png"))));
        }
        // Below the legend: yesterday's evening (the first third of the bars) is empty, the
        // hour under way (the last bar) holds every kind it counted.
        const auto coloursIn = [&image](int fromX, int toX) {
            QSet<QRgb> seen;
            for (int y = image.height() / 6; y < image.height(); ++y) {
                for (int x = fromX; x < toX; ++x)
                    seen.insert(image.pixel(x, y));
            }
            return seen;
        };
        const QSet<QRgb> evening = coloursIn(0, image.width() / 3);
        const QSet<QRgb> lastBar = coloursIn(image.width() - image.width() / 40, image.width());
        for (int k = 0; k < BotActivity::KindCount; ++k) {
            const auto kind = BotActivity::Kind(k);
            const QRgb colour = ActivityChart::colour(kind).rgb();
            QVERIFY2(!evening.contains(colour), qPrintable(BotActivity::kindName(kind)));
            const bool counted = activity.hours().constLast().counts[size_t(k)] > 0;
            QCOMPARE(lastBar.contains(colour), counted);
        }

        // The hour under way gets a room post: the totals say so at once.
        const QString before = totals->text();
        activity.count(BotActivity::RoomPost);
        QVERIFY(totals->text() != before);
        QVERIFY(totals->text().contains(QStringLiteral("room posts 15")));
    }

    void closesOnItsOwn()
    {
        BotActivity activity;
        QPointer<ActivityWindow> window = new ActivityWindow(&activity);
        window->show();
        window->close();
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(tst_ActivityWindow)
#include "tst_activitywindow.moc"
