#include "core/lineoutput.h"
#include "tests/support/files.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray numbered(int i, int width = 40)
{
    QByteArray line = "line " + QByteArray::number(i) + ' ';
    line += QByteArray(qMax(0, width - int(line.size()) - 1), 'x');
    return line + '\n';
}

// The numbers of whole numbered lines, in the order they came; -1 for anything else.
QList<int> numbersOf(const QByteArray &bytes, int width = 40)
{
    QList<int> numbers;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines.at(i).split(' ');
        bool ok = parts.size() == 3 && parts.at(0) == "line";
        const int number = ok ? parts.at(1).toInt(&ok) : -1;
        numbers.append(ok && lines.at(i) + '\n' == numbered(number, width) ? number : -1);
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        numbers.append(-1);
    return numbers;
}

bool ascending(const QList<int> &numbers)
{
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (numbers.at(i) < 0 || (i > 0 && numbers.at(i) <= numbers.at(i - 1)))
            return false;
    }
    return true;
}

QByteArray readAvailable(int fd)
{
    QByteArray got;
    char piece[65536];
    ssize_t n;
    while ((n = ::read(fd, piece, sizeof piece)) > 0)
        got.append(piece, qsizetype(n));
    return got;
}

struct Pipe
{
    int fds[2] = { -1, -1 };
    Pipe() { QVERIFY(::pipe2(fds, O_CLOEXEC) == 0); }
    ~Pipe()
    {
        closeReader();
        closeWriter();
    }
    int reader() const { return fds[0]; }
    int writer() const { return fds[1]; }
    void closeReader()
    {
        if (fds[0] >= 0)
            ::close(fds[0]);
        fds[0] = -1;
    }
    void closeWriter()
    {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
};

} // namespace

class tst_LineOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 100,000 lines at once, without the event loop going idle in between, to a pipe whose
    // reader keeps up (it reads all there is after every thousand lines, fewer bytes than the
    // pipe holds): a line that does not fit makes room by writing what waits, so that nothing
    // is lost however far the burst outruns the buffer.
    void burstThroughAPipeReadAsFastAsItComes()
    {
        Pipe pipe;
        QVERIFY(::fcntl(pipe.writer(), F_SETPIPE_SZ, 64 * 1024) >= 64 * 1024);
        ::fcntl(pipe.reader(), F_SETFL, O_NONBLOCK);
        constexpr int Lines = 100000;
        constexpr int ReadEvery = 1000; // 40,000 bytes
        QByteArray got;
        {
            LineOutput out(pipe.writer());
            for (int i = 0; i < Lines; ++i) {
                out.write(numbered(i));
                if (i % ReadEvery == ReadEvery - 1)
                    got += readAvailable(pipe.reader());
            }
            QCOMPARE(out.droppedLines(), 0);
            QTRY_VERIFY((got += readAvailable(pipe.reader()), out.pendingBytes() == 0));
            QCOMPARE(out.droppedLines(), 0);
        }
        got += readAvailable(pipe.reader());
        const QList<int> numbers = numbersOf(got);
        QCOMPARE(numbers.size(), Lines);
        QVERIFY(ascending(numbers));
    }

    // Nobody reads the pipe: writing returns at once, lines beyond the buffer are dropped and
    // counted, and once the pipe is read again the rest comes whole and in order, with one
    // report of the count.
    void stoppedReaderDropsAndCounts_data()
    {
        QTest::addColumn<bool>("urgent");
        QTest::newRow("when idle") << false;
        QTest::newRow("urgent") << true;
    }
    void stoppedReaderDropsAndCounts()
    {
        QFETCH(bool, urgent);
        Pipe pipe;
        ::fcntl(pipe.writer(), F_SETPIPE_SZ, 4096);
        constexpr int Lines = 2000;
        constexpr qsizetype Capacity = 16 * 1024;
        LineOutput out(pipe.writer(), Capacity);
        QSignalSpy reports(&out, &LineOutput::linesDropped);
        for (int i = 0; i < Lines; ++i)
            out.write(numbered(i, 90), urgent);
        QVERIFY(out.droppedLines() > 0);
        QVERIFY(out.pendingBytes() <= Capacity);
        QVERIFY(!out.isBroken());
        QVERIFY(reports.isEmpty());

        ::fcntl(pipe.reader(), F_SETFL, O_NONBLOCK);
        QByteArray got;
        QTRY_VERIFY(
            (got += readAvailable(pipe.reader()), out.pendingBytes() == 0) && !reports.isEmpty());
        got += readAvailable(pipe.reader());
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.constFirst().constFirst().toLongLong(), out.droppedLines());
        const QList<int> received = numbersOf(got, 90);
        QVERIFY(ascending(received));
        QCOMPARE(received.size() + out.droppedLines(), qint64(Lines));
        QCOMPARE(received.constFirst(), 0);
    }

    // The reader went away: what waits and all that follows is dropped, without reports, for
    // good.
    void readerGoneEndsForGood()
    {
        const auto before = std::signal(SIGPIPE, SIG_IGN);
        {
            Pipe pipe;
            pipe.closeReader();
            LineOutput out(pipe.writer(), 1024);
            QSignalSpy reports(&out, &LineOutput::linesDropped);
            out.write("one\n", true);
            QVERIFY(out.isBroken());
            out.write("two\n", true);
            out.write("three\n");
            QCOMPARE(out.droppedLines(), 3);
            QCOMPARE(out.pendingBytes(), 0);
            QCOMPARE(out.failure(), QString());
            QTest::qWait(0);
            QVERIFY(reports.isEmpty());
        }
        std::signal(SIGPIPE, before);
    }

    // A full disk (a file size limit): the line that failed and those after it wait, what does
    // not fit is counted; a second later the file is tried again, takes what waited and the
    // count is reported with the reason of the failure.
    void fullDiskIsTriedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("console"));
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        qint64 now = 5000;
        {
            LineOutput out(fd, 64, nullptr, [&now] { return now; });
            QSignalSpy reports(&out, &LineOutput::linesDropped);
            QStringList failures;
            connect(&out, &LineOutput::linesDropped, &out, [&] { failures.append(out.failure()); });
            {
                FileSizeLimit limit;
                QVERIFY(limit.set(100));
                // Ten lines of ten bytes fill the file; the eleventh fails and waits with five
                // more, the buffer's 64 bytes; four are dropped.
                for (int i = 0; i < 20; ++i)
                    out.write(numbered(i, 10), true);
            }
            QVERIFY(!out.isBroken());
            QCOMPARE(out.failure(), QString::fromLocal8Bit(std::strerror(EFBIG)));
            QCOMPARE(out.pendingBytes(), 60);
            QCOMPARE(out.droppedLines(), 4);
            QCOMPARE(fileBytes(path).size(), 100);

            // Not yet: the line joins the count, the file is left alone.
            now += LineOutput::RetryMs - 1;
            out.write(numbered(20, 10), true);
            QCOMPARE(out.droppedLines(), 5);
            QCOMPARE(fileBytes(path).size(), 100);
            QVERIFY(reports.isEmpty());

            now += 1;
            out.write(numbered(21, 10), true);
            QCOMPARE(out.pendingBytes(), 0);
            QCOMPARE(reports.size(), 1);
            QCOMPARE(reports.constFirst().constFirst().toLongLong(), 5);
            QCOMPARE(failures, QStringList { QString::fromLocal8Bit(std::strerror(EFBIG)) });
            QCOMPARE(out.failure(), QString());
        }
        ::close(fd);
        const QList<int> numbers = numbersOf(fileBytes(path), 10);
        QCOMPARE(
            numbers, (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 21 }));
    }

    // With no line to come, the retry still comes (a second later, on the event loop).
    void retryWithoutFurtherLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("console"));
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        {
            LineOutput out(fd, 1024);
            {
                FileSizeLimit limit;
                QVERIFY(limit.set(5));
                out.write(numbered(0, 10), true);
            }
            QCOMPARE(out.pendingBytes(), 5);
            QTRY_COMPARE(out.pendingBytes(), 0);
        }
        ::close(fd);
        QCOMPARE(fileBytes(path), numbered(0, 10));
    }
};

QTEST_GUILESS_MAIN(tst_LineOutput)
#include "tst_lineoutput.moc"
