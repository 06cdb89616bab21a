#include "core/writesome.h"
#include "tests/support/files.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two descriptors closed when the test ends, whatever it asserted.
struct DescriptorPair
{
    int fds[2] = { -1, -1 };
    ~DescriptorPair()
    {
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    void close(int i)
    {
        ::close(fds[i]);
        fds[i] = -1;
    }
};

// SIGPIPE ignored while it lives, so that a write() to a pipe without a reader fails (EPIPE).
struct IgnoredSigpipe
{
    void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~IgnoredSigpipe() { std::signal(SIGPIPE, before); }
};

} // namespace

class tst_WriteSome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A full pipe takes what it has room for, then nothing, without waiting.
    void fullPipeTakesWhatFits()
    {
        DescriptorPair pipe;
        QCOMPARE(::pipe2(pipe.fds, O_CLOEXEC | O_NONBLOCK), 0);
        const int size = ::fcntl(pipe.fds[1], F_SETPIPE_SZ, 4096);
        QVERIFY(size >= 4096);
        const QByteArray bytes(size * 3, 'x');
        QCOMPARE(Posix::writeSome(pipe.fds[1], bytes.constData(), bytes.size()), size);
        QCOMPARE(Posix::writeSome(pipe.fds[1], bytes.constData(), bytes.size()), 0);
        QCOMPARE(Posix::writeSome(pipe.fds[1], bytes.constData(), 1), 0);
        // Read, it takes more.
        char rest[8192];
        while (::read(pipe.fds[0], rest, sizeof rest) > 0) { }
        QCOMPARE(Posix::writeSome(pipe.fds[1], bytes.constData(), 100), 100);
    }

    // A reader that went away is an error; for a socket without SIGPIPE (the test would end
    // here if it came).
    void readerGone_data()
    {
        QTest::addColumn<bool>("socket");
        QTest::newRow("pipe") << false;
        QTest::newRow("socket") << true;
    }
    void readerGone()
    {
        QFETCH(bool, socket);
        DescriptorPair pair;
        QCOMPARE(socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.fds)
                        : ::pipe2(pair.fds, O_CLOEXEC),
            0);
        const int writer = socket ? pair.fds[0] : pair.fds[1];
        pair.close(socket ? 1 : 0);
        std::unique_ptr<IgnoredSigpipe> ignored(socket ? nullptr : new IgnoredSigpipe);
        errno = 0;
        QCOMPARE(Posix::writeSome(writer, "x\n", 2, socket), -1);
        QCOMPARE(errno, EPIPE);
    }

    // A full disk: a short write up to the limit, then the system's reason.
    void fileSizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        {
            FileSizeLimit limit;
            QVERIFY(limit.set(10));
            QCOMPARE(Posix::writeSome(fd, "0123456789abcdef", 16), 10);
            errno = 0;
            QCOMPARE(Posix::writeSome(fd, "abcdef", 6), -1);
            QCOMPARE(errno, EFBIG);
        }
        QCOMPARE(Posix::writeSome(fd, "abcdef", 6), 6);
        ::close(fd);
        QCOMPARE(fileBytes(path), QByteArray("0123456789abcdef"));
    }

    // A pipe's own descriptor is non-blocking while the shared one keeps its mode; a socket
    // cannot be opened anew.
    void ownNonBlockingDescriptor()
    {
        DescriptorPair pipe;
        QCOMPARE(::pipe2(pipe.fds, O_CLOEXEC), 0);
        const int own = Posix::openOwnNonBlocking(pipe.fds[1]);
        QVERIFY(own >= 0);
        QVERIFY(own != pipe.fds[1]);
        QVERIFY(::fcntl(own, F_GETFL) & O_NONBLOCK);
        QCOMPARE(::fcntl(pipe.fds[1], F_GETFL) & O_NONBLOCK, 0);
        struct stat shared = {};
        struct stat ownStat = {};
        QCOMPARE(::fstat(pipe.fds[1], &shared), 0);
        QCOMPARE(::fstat(own, &ownStat), 0);
        QCOMPARE(ownStat.st_ino, shared.st_ino);
        QCOMPARE(Posix::writeSome(own, "hi", 2), 2);
        char got[2];
        QCOMPARE(::read(pipe.fds[0], got, 2), ssize_t(2));
        QCOMPARE(QByteArray(got, 2), QByteArray("hi"));
        ::close(own);

        DescriptorPair sockets;
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets.fds), 0);
        QCOMPARE(Posix::openOwnNonBlocking(sockets.fds[0]), -1);
        QCOMPARE(Posix::openOwnNonBlocking(-1), -1);
    }

    void setNonBlocking()
    {
        DescriptorPair pipe;
        QCOMPARE(::pipe2(pipe.fds, O_CLOEXEC), 0);
        Posix::setNonBlocking(pipe.fds[1]);
        QVERIFY(::fcntl(pipe.fds[1], F_GETFL) & O_NONBLOCK);
        QCOMPARE(::fcntl(pipe.fds[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    }
};

QTEST_GUILESS_MAIN(tst_WriteSome)
#include "tst_writesome.moc"
