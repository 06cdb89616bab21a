/*
 * Checks the pieces ChatLogWriter writes into a ChatLog for a private exchange, a room message and
 * a room join. Each data row names a report and its arguments; the test calls the matching writer
 * method on a fresh log and compares every resulting piece's text and format with the expected
 * list. A second test checks the format a join leaves current for later writes.
 */
#include "bot/chatlog.h"
#include "bot/chatlogwriter.h"

#include <QTest>

namespace {

// Each piece as "text|colour|b|i|size", the format flags as 0 or 1, the colour in hex.
QStringList described(const ChatLog &log)
{
    // Point size goes through QString::arg(double) in its default form, so 9.75 prints as 9.75 and
    // 12.0 as 12.
    QStringList out;
    for (const ChatPiece &p : log.pieces())
        out.append(QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(p.text)
                       .arg(p.colour, 6, 16, QLatin1Char('0'))
                       .arg(int(p.bold))
                       .arg(int(p.italic))
                       .arg(p.pointSize));
    return out;
}

} // namespace

// Every line format of the chat log, from the facts the parts report.
class tst_ChatLogWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QString>("fact");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("pieces");

        QTest::newRow("a private message answered")
            << "pm" << QStringList { "amy", "hello", "hi there", "sent" }
            << QStringList { "PM From amy : |ff0000|0|0|9.75", "hello\r\n|000000|0|0|9.75",
                   "Bot Replied : |ff00ff|0|0|9.75", "hi there\r\n|000000|0|0|9.75" };
        // With the reply not sent, only the incoming line is written; the bot's reply head and
        // text are left out.
        QTest::newRow("a reply dropped before it went out")
            << "pm" << QStringList { "amy", "hello", "hi there", "dropped" }
            << QStringList { "PM From amy : |ff0000|0|0|9.75", "hello\r\n|000000|0|0|9.75" };
        // Each CR LF in outside text becomes two blanks and each lone LF or CR one, while the line
        // end the writer adds stays CR LF.
        QTest::newRow("line breaks from outside become blanks")
            << "pm" << QStringList { "a\nmy", "one\r\ntwo", "three\rfour", "sent" }
            << QStringList { "PM From a my : |ff0000|0|0|9.75", "one  two\r\n|000000|0|0|9.75",
                   "Bot Replied : |ff00ff|0|0|9.75", "three four\r\n|000000|0|0|9.75" };
        // A tab becomes a blank as well.
        QTest::newRow("a room message")
            << "room" << QStringList { "bob", "hi\tall" }
            << QStringList { "bob : |0000ff|0|0|9.75", "hi all\r\n|000000|0|0|9.75" };
        // A join writes a bold red 12-point heading that starts on a fresh line, then the topic in
        // italic red with a blank line after it.
        QTest::newRow("a join") << "join" << QStringList { "India:1", "Welcome\nhome" }
                                << QStringList { "\r\nIndia:1 : |ff0000|1|0|12",
                                       "Welcome home\r\n\r\n|ff0000|0|1|12" };
    }
    void lines()
    {
        QFETCH(QString, fact);
        QFETCH(QStringList, args);
        QFETCH(QStringList, pieces);
        ChatLog log;
        ChatLogWriter writer(log);
        // The fourth argument decides whether the reply counts as sent.
        if (fact == QLatin1String("pm"))
            writer.privateExchange(
                args.at(0), args.at(1), args.at(2), args.at(3) == QLatin1String("sent"));
        else if (fact == QLatin1String("room"))
            writer.roomMessage(args.at(0), args.at(1));
        else
            writer.roomJoined(args.at(0), args.at(1));
        QCOMPARE(described(log), pieces);
    }

    // After a join's heading the log writes at 10 points, not bold, not italic, in red.
    void joinLeavesTheNextFormat()
    {
        ChatLog log;
        ChatLogWriter(log).roomJoined(QStringLiteral("India:1"), QStringLiteral("topic"));
        const ChatPiece next = log.currentFormat();
        QCOMPARE(next.colour, ChatLog::Red);
        QCOMPARE(next.bold, false);
        QCOMPARE(next.italic, false);
        QCOMPARE(next.pointSize, 10.0);
        ChatLogWriter(log).roomMessage(QStringLiteral("bob"), QStringLiteral("hi"));
        // mid(2) skips the join's two pieces; the room message takes 10 points from the format the
        // join left.
        QCOMPARE(
            described(log).mid(2), QStringList({ "bob : |0000ff|0|0|10", "hi\r\n|000000|0|0|10" }));
    }
};

QTEST_GUILESS_MAIN(tst_ChatLogWriter)
#include "tst_chatlogwriter.moc"
