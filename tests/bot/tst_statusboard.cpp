/*
 * Tests StatusBoard, which keeps a newest-first history of stamped lines and picks the line the
 * status bar shows. Routine lines replace each other at once, but an error holds the status bar
 * against routine lines for 5000 ms from its own stamp, and the latest line held back appears when
 * releaseHold runs after that. ClockedBoard injects both clocks, so each scripted step's
 * millisecond value drives the stamps and the hold alike. statusLineChanged reports every line at
 * once, while shownLineChanged follows only the status bar.
 */
#include "bot/statusboard.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QDateTime Start(QDate(2026, 12, 17), QTime(14, 3, 5));

// A board on clocks the test moves: the time stamped on lines and the hold's milliseconds.
struct ClockedBoard
{
    StatusBoard board;
    qint64 ms = 0;

    ClockedBoard()
    {
        // Both lambdas capture this and read ms when called, so a step's stamp is whatever run or
        // the test last stored.
        board.setClocks([this] { return Start.addMSecs(ms); }, [this] { return ms; });
    }

    // Steps separated by ";": "E:text@ms" an error, "R:text@ms" a routine line, "release@ms"
    // the hold's timer firing.
    void run(const QString &script)
    {
        for (const QString &step : script.split(';', Qt::SkipEmptyParts)) {
            // The step "R:Received PM from amy@2000" sets ms to 2000 and leaves "R:Received PM
            // from amy". A prefix other than "E:" counts as routine, and mid(2) drops the
            // two-character prefix.
            ms = step.section('@', 1).toLongLong();
            const QString what = step.section('@', 0, 0);
            if (what == QLatin1String("release"))
                board.releaseHold();
            else if (what.startsWith(QLatin1String("E:")))
                board.AddError(what.mid(2));
            else
                board.AddLog(what.mid(2));
        }
    }
};

} // namespace

class tst_StatusBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void historyNewestFirst();
    void historyKeepsTheLast200();
    void hold_data();
    void hold();
    void everyLineIsWrittenAtOnce();
};

void tst_StatusBoard::historyNewestFirst()
{
    ClockedBoard rig;
    rig.run("R:Not Connected@0;E:Could not open help.html: no program to show it@1500;"
            "R:Received PM from amy@2000");
    // Index 0 is the newest line; each line keeps its error flag.
    const QList<StatusBoard::LogLine> history = rig.board.history();
    QCOMPARE(history.size(), 3);
    QCOMPARE(history.at(0).text, QStringLiteral("Received PM from amy"));
    QCOMPARE(history.at(0).at, Start.addMSecs(2000));
    QVERIFY(!history.at(0).error);
    QCOMPARE(history.at(1).text, QStringLiteral("Could not open help.html: no program to show it"));
    QCOMPARE(history.at(1).at, Start.addMSecs(1500));
    QVERIFY(history.at(1).error);
    QCOMPARE(history.at(2).text, QStringLiteral("Not Connected"));
    QCOMPARE(history.at(2).at, Start);
    QVERIFY(!history.at(2).error);
}

void tst_StatusBoard::historyKeepsTheLast200()
{
    ClockedBoard rig;
    QSignalSpy changed(&rig.board, &StatusBoard::historyChanged);
    // The ms values run 0 to 204. Every tenth line (0, 10, …, 200) is an error.
    for (int i = 0; i < 205; ++i) {
        rig.ms = i;
        if (i % 10 == 0)
            rig.board.AddError(QStringLiteral("error %1").arg(i));
        else
            rig.board.AddLog(QStringLiteral("line %1").arg(i));
    }
    // historyChanged fires once per added line, even when adding it trims the oldest.
    QCOMPARE(changed.size(), 205);
    const QList<StatusBoard::LogLine> history = rig.board.history();
    QCOMPARE(history.size(), StatusBoard::HistoryLimit);
    QCOMPARE(history.constFirst().text, QStringLiteral("line 204"));
    QCOMPARE(history.constLast().text, QStringLiteral("line 5"));
    QCOMPARE(history.at(4).text, QStringLiteral("error 200"));
    QVERIFY(history.at(4).error);
}

void tst_StatusBoard::hold_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("error");

    QTest::newRow("routine lines replace each other at once") << "R:one@0;R:two@1"
                                                              << "two" << false;
    QTest::newRow("an error replaces a routine line at once") << "R:one@0;E:bad@1"
                                                              << "bad" << true;
    // The error came at 0, so 4999 ms is still inside the hold. The next row shows that 5000 ms
    // ends it.
    QTest::newRow("a routine line 4999 ms after an error waits")
        << "E:bad@0;R:Received PM from amy@4999"
        << "bad" << true;
    QTest::newRow("a routine line 5000 ms after an error replaces it")
        << "E:bad@0;R:Received PM from amy@5000"
        << "Received PM from amy" << false;
    QTest::newRow("the line held back shows when the hold ends")
        << "E:bad@0;R:Received PM from amy@800;release@5000"
        << "Received PM from amy" << false;
    // releaseHold checks the clock itself, so the timer firing at 4999 ms leaves the error shown.
    QTest::newRow("the hold's timer early changes nothing")
        << "E:bad@0;R:Received PM from amy@800;release@4999"
        << "bad" << true;
    QTest::newRow("the latest line held back is the one shown")
        << "E:bad@0;R:one@800;R:two@900;release@5000"
        << "two" << false;
    QTest::newRow("nothing held back: the error stays") << "E:bad@0;release@5000"
                                                        << "bad" << true;
    QTest::newRow("a newer error replaces an error at once") << "E:bad@0;E:worse@100"
                                                             << "worse" << true;
    // The second error's hold runs from 3000 to 8000, so a line at 6000 still waits.
    QTest::newRow("a newer error starts its own hold")
        << "E:bad@0;E:worse@3000;R:Received PM from amy@6000"
        << "worse" << true;
    // The held-back "one" is discarded, so release at 5200 has nothing to show.
    QTest::newRow("a newer error drops the line held back")
        << "E:bad@0;R:one@100;E:worse@200;release@5200"
        << "worse" << true;
    QTest::newRow("a routine line after the hold ended")
        << "E:bad@0;R:one@100;release@5000;R:two@5001"
        << "two" << false;
}

void tst_StatusBoard::hold()
{
    QFETCH(QString, script);
    ClockedBoard rig;
    QSignalSpy shown(&rig.board, &StatusBoard::shownLineChanged);
    rig.run(script);
    QTEST(rig.board.shownLine(), "shown");
    QTEST(rig.board.shownLineIsError(), "error");
    // Every row makes at least one shownLineChanged. The last signal's text and error arguments
    // must match the board's state.
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.constLast().at(0).toString(), rig.board.shownLine());
    QCOMPARE(shown.constLast().at(1).toBool(), rig.board.shownLineIsError());
}

// The console prints every line, held back from the status bar or not.
void tst_StatusBoard::everyLineIsWrittenAtOnce()
{
    ClockedBoard rig;
    QSignalSpy written(&rig.board, &StatusBoard::statusLineChanged);
    rig.run("E:bad@0;R:Received PM from amy@100");
    // Both lines emit statusLineChanged, though only "bad" reaches the status bar.
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.at(1).at(0).toString(), QStringLiteral("Received PM from amy"));
    QCOMPARE(rig.board.statusLine(), QStringLiteral("Received PM from amy"));
    QCOMPARE(rig.board.shownLine(), QStringLiteral("bad"));
}

QTEST_GUILESS_MAIN(tst_StatusBoard)
#include "tst_statusboard.moc"
