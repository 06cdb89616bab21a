/*
 * Tests ServerLog's escaping, LogThrottle's quota per window and LogSink's non-blocking writes.
 * escaped keeps printable text, including Windows-1252 letters and characters beyond 16 bits. It
 * escapes control characters, undefined code points, direction overrides, lone surrogates and
 * backslashes, so one logged value cannot pose as another line. LogSink is driven into a small
 * pipe nobody reads and into a socket pair whose reader closes. It buffers up to a byte limit,
 * drops and counts whole lines past that limit, and reports the count through linesDropped.
 */
#include "server/serverlog.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace {

// "line N " plus 80 'x' and a newline is about 91 bytes, so 2000 lines far exceed a 4 KiB pipe
// plus a 16 KiB buffer.
QByteArray lineNumber(int i)
{
    return "line " + QByteArray::number(i) + ' ' + QByteArray(80, 'x') + '\n';
}

// Everything that can be read from a non-blocking descriptor now.
QByteArray readAvailable(int fd)
{
    QByteArray all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A result of 0 means end of data, and -1 on a non-blocking descriptor includes "nothing
        // more now"; either one ends the loop.
        if (n <= 0)
            return all;
        all.append(buffer, n);
    }
}

} // namespace

class tst_ServerLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A pipe without a reader must cost lines, not the test.
        std::signal(SIGPIPE, SIG_IGN);
    }

    void escaped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("alice joined Lounge")
                               << QStringLiteral("alice joined Lounge");
        QTest::newRow("Windows-1252 text") << QStringLiteral("caf\u00E9 \u20AC5 \u2018q\u2019")
                                           << QStringLiteral("caf\u00E9 \u20AC5 \u2018q\u2019");
        // U+008D and U+009D have no character in Windows-1252, so they are written as \x escapes
        // in lowercase hex.
        QTest::newRow("undefined bytes 0x8D and 0x9D")
            << QStringLiteral("Lou\u008Dnge\u009D") << QStringLiteral("Lou\\x8dnge\\x9d");
        // A newline inside a value would start a forged log line, so it becomes \x0a.
        QTest::newRow("a faked second line") << QStringLiteral("x\n2024-01-01 login of admin")
                                             << QStringLiteral("x\\x0a2024-01-01 login of admin");
        // The backslash is doubled, so a literal "\x8d" in the input cannot be taken for an
        // escape.
        QTest::newRow("backslash") << QStringLiteral("C:\\x8d") << QStringLiteral("C:\\\\x8d");
        QTest::newRow("escape sequence")
            << QStringLiteral("\u001B[2J") << QStringLiteral("\\x1b[2J");
        QTest::newRow("direction override")
            << QStringLiteral("a\u202Eb") << QStringLiteral("a\\u{202e}b");
        QTest::newRow("printable beyond 16 bits")
            << QStringLiteral("smile \U0001F600") << QStringLiteral("smile \U0001F600");
        // A high surrogate without its low half is not a character and is escaped.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QStringLiteral("\\u{d800}");
    }
    void escaped()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(ServerLog::escaped(line), expected);
    }

    void throttleLetsThroughItsShareAndCountsTheRest()
    {
        // Three lines pass per 1000 ms window: ten calls at 5000 pass three and leave out seven.
        LogThrottle throttle(3, 1000);
        int passed = 0;
        for (int i = 0; i < 10; ++i)
            passed += throttle.pass(5000) ? 1 : 0;
        QCOMPARE(passed, 3);
        QCOMPARE(throttle.leftOut(), 7);
        QVERIFY(!throttle.summaryDue(5999));
        // The summary falls due a full window after 5000, so 5999 is too early and 6000 is on
        // time.
        QVERIFY(throttle.summaryDue(6000));
        // takeLeftOut returns the count and clears it, so no second summary is due and the new
        // window lets lines pass again.
        QCOMPARE(throttle.takeLeftOut(), 7);
        QVERIFY(!throttle.summaryDue(6000));
        QVERIFY(throttle.pass(6000));
    }

    // Nobody reads the pipe: writing returns at once, lines beyond the buffer are dropped and
    // counted, and once the pipe is read again the rest goes out whole, with the count reported.
    void unreadPipeNeverBlocks()
    {
        int fds[2];
        QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
        const int reader = fds[0];
        const int writer = fds[1];
        ::fcntl(writer, F_SETPIPE_SZ, 4096);
        {
            // The second argument caps the sink's own backlog, which pendingBytes reports, at 16
            // KiB.
            LogSink sink(writer, 16 * 1024);
            QSignalSpy dropped(&sink, &LogSink::linesDropped);
            const int lines = 2000;
            for (int i = 0; i < lines; ++i)
                sink.write(lineNumber(i));
            QVERIFY(sink.droppedLines() > 0);
            QVERIFY(sink.pendingBytes() <= 16 * 1024);
            // The shared descriptor keeps its blocking mode.
            QCOMPARE(::fcntl(writer, F_GETFL) & O_NONBLOCK, 0);
            int inPipe = 0;
            QVERIFY(::ioctl(reader, FIONREAD, &inPipe) == 0);
            QVERIFY(inPipe > 0);

            ::fcntl(reader, F_SETFL, O_NONBLOCK);
            QByteArray got;
            // Each retry drains the pipe so the sink can flush its backlog; the loop ends once the
            // backlog is empty and linesDropped has fired.
            QTRY_VERIFY(
                (got += readAvailable(reader), sink.pendingBytes() == 0 && !dropped.isEmpty()));
            got += readAvailable(reader);
            QCOMPARE(dropped.size(), 1);
            QCOMPARE(dropped.constFirst().constFirst().toLongLong(), sink.droppedLines());
            // What came out is whole lines, in order, the first ones first.
            const QList<QByteArray> received = got.split('\n');
            QVERIFY(received.constLast().isEmpty());
            // Every line is either received or counted as dropped, none is lost, and none is
            // split.
            QCOMPARE(received.size() - 1 + sink.droppedLines(), qint64(lines));
            int previous = -1;
            for (qsizetype i = 0; i + 1 < received.size(); ++i) {
                const QByteArray &line = received.at(i);
                QVERIFY2(line.startsWith("line ") && line.endsWith(QByteArray(80, 'x')),
                    line.constData());
                const int number = line.split(' ').at(1).toInt();
                QVERIFY(number > previous);
                previous = number;
            }
            QVERIFY(received.constFirst().startsWith("line 0 "));
        }
        ::close(reader);
        ::close(writer);
    }

    void socketAndClosedReader()
    {
        int pair[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
        {
            LogSink sink(pair[0], 1024);
            sink.write("one\n");
            sink.write("two\n");
            QByteArray got;
            char buffer[64];
            const ssize_t n = ::read(pair[1], buffer, sizeof buffer);
            QVERIFY(n > 0);
            got.append(buffer, n);
            QCOMPARE(got, QByteArray("one\ntwo\n"));
            // The reader goes away: lines are dropped, nothing else happens.
            ::close(pair[1]);
            sink.write("three\n");
            sink.write("four\n");
            // With the peer closed, each write fails and counts as one dropped line, and the
            // ignored SIGPIPE keeps the process alive.
            QCOMPARE(sink.droppedLines(), 2);
            // Failed lines are not kept in the backlog, so nothing stays pending.
            QCOMPARE(sink.pendingBytes(), 0);
        }
        ::close(pair[0]);
    }
};

QTEST_GUILESS_MAIN(tst_ServerLog)
#include "tst_serverlog.moc"
