#include "core/outputbuffer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const OutputBuffer &buffer)
{
    return QByteArray(buffer.data(), buffer.size());
}

// Everything the pipe holds until its writers are gone.
QByteArray readToEnd(int fd)
{
    QByteArray got;
    char piece[4096];
    ssize_t n;
    while ((n = ::read(fd, piece, sizeof piece)) > 0)
        got.append(piece, qsizetype(n));
    return got;
}

const char CrashArgument[] = "--crash-after-writing";

// The child of crashWritesWhatWaits: two buffers with bytes waiting for descriptors 3 and 4, a
// third for none, then the signal.
int crashAfterWriting(int signalNumber, int consumed)
{
    OutputBuffer one(64);
    OutputBuffer two(64);
    OutputBuffer nowhere(64);
    one.setDescriptor(3);
    two.setDescriptor(4);
    one.append("first\n", 6);
    one.consume(consumed);
    two.append("second\n", 7);
    nowhere.append("lost\n", 5);
    ::raise(signalNumber);
    return 0;
}

} // namespace

class tst_OutputBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appendAndConsume()
    {
        OutputBuffer buffer(8);
        QVERIFY(buffer.isEmpty());
        QVERIFY(buffer.append("abc", 3));
        QVERIFY(buffer.append("defgh", 5));
        QCOMPARE(buffer.size(), 8);
        // What does not fit is refused whole, the rest kept as it was.
        QVERIFY(!buffer.append("i", 1));
        QCOMPARE(bytesOf(buffer), QByteArray("abcdefgh"));
        buffer.consume(3);
        QCOMPARE(bytesOf(buffer), QByteArray("defgh"));
        QVERIFY(!buffer.append("ijkl", 4));
        QVERIFY(buffer.append("ijk", 3));
        QCOMPARE(bytesOf(buffer), QByteArray("defghijk"));
        // More than there is consumes all; less than nothing, nothing.
        buffer.consume(-1);
        QCOMPARE(buffer.size(), 8);
        buffer.consume(100);
        QVERIFY(buffer.isEmpty());
        QVERIFY(buffer.append("12345678", 8));
        buffer.clear();
        QVERIFY(buffer.isEmpty());
        QCOMPARE(buffer.capacity(), 8);
    }

    void capacityOfAtLeastOne()
    {
        OutputBuffer buffer(0);
        QCOMPARE(buffer.capacity(), 1);
        QVERIFY(buffer.append("x", 1));
        QVERIFY(!buffer.append("y", 1));
    }

    // A crash of the program's own: what waits in each buffer reaches its descriptor, then the
    // signal goes on and ends the program. The crash is a child's: this program run again
    // (without the test framework's crash handler) as crashAfterWriting below.
    void crashWritesWhatWaits_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("abort") << int(SIGABRT) << 0 << QByteArray("first\nsecond\n");
        QTest::newRow("illegal instruction") << int(SIGILL) << 0 << QByteArray("first\nsecond\n");
        QTest::newRow("after a part went out") << int(SIGABRT) << 3 << QByteArray("st\nsecond\n");
    }
    void crashWritesWhatWaits()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, consumed);
        QFETCH(QByteArray, expected);
        int first[2];
        int second[2];
        QCOMPARE(::pipe2(first, O_CLOEXEC), 0);
        QCOMPARE(::pipe2(second, O_CLOEXEC), 0);
        const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
        const QByteArray signalArgument = QByteArray::number(signalNumber);
        const QByteArray consumedArgument = QByteArray::number(consumed);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::dup2(first[1], 3);
            ::dup2(second[1], 4);
            char *const arguments[] = { const_cast<char *>(program.constData()),
                const_cast<char *>(CrashArgument), const_cast<char *>(signalArgument.constData()),
                const_cast<char *>(consumedArgument.constData()), nullptr };
            ::execv(program.constData(), arguments);
            ::_exit(127);
        }
        ::close(first[1]);
        ::close(second[1]);
        const QByteArray got = readToEnd(first[0]) + readToEnd(second[0]);
        ::close(first[0]);
        ::close(second[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(got, expected);
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
        QCOMPARE(WTERMSIG(status), signalNumber);
    }

    // Once the events at hand are handled, before the loop waits; not after the context went.
    void whenIdleCallsBeforeTheLoopWaits()
    {
        int calls = 0;
        auto *context = new QObject;
        QVERIFY(whenIdle(context, [&calls] { ++calls; }));
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(calls > 0);
        delete context;
        const int before = calls;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(calls, before);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], CrashArgument) == 0)
        return crashAfterWriting(std::atoi(argv[2]), std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    tst_OutputBuffer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_outputbuffer.moc"
