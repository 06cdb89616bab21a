#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const FrontendLock = "/var/lib/dpkg/lock-frontend";

// Holds a write lock on a file as apt and dpkg take theirs (fcntl), until released.
class HeldLock
{
public:
    explicit HeldLock(const char *path)
        : m_fd(::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0640))
    {
        if (m_fd < 0)
            return;
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // Another run of this test (or an install) may hold it now: wait for it to finish.
        m_held = ::fcntl(m_fd, F_SETLKW, &lock) == 0;
    }
    ~HeldLock() { release(); }
    bool isHeld() const { return m_held; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_held = false;
    }

private:
    int m_fd;
    bool m_held = false;
};

} // namespace

class tst_Deps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Another install holds the package manager's lock: deps.sh says that it waits, waits, and
    // goes on when the lock is free. The install step runs for a package that is there already
    // (NATTERLY_DEPS_ALSO), so that nothing is fetched or changed.
    void waitsForTheLock()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty()
            || !QFile::exists(QString::fromLatin1(FrontendLock)))
            QSKIP("needs root on a system with apt and dpkg");
        HeldLock lock(FrontendLock);
        QVERIFY(lock.isHeld());

        QProcess deps;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NATTERLY_DEPS_ALSO"), QStringLiteral("dpkg"));
        deps.setProcessEnvironment(env);
        QByteArray err;
        connect(&deps, &QProcess::readyReadStandardError, this,
            [&] { err += deps.readAllStandardError(); });
        QSignalSpy finished(&deps, &QProcess::finished);
        deps.start(QStringLiteral("bash"), { QStringLiteral(DEPS_SCRIPT) });
        QVERIFY(deps.waitForStarted(10000));

        QTRY_VERIFY_WITH_TIMEOUT(err.contains("Waiting for the package manager"), 60000);
        QVERIFY2(err.contains(FrontendLock), err.constData());
        QVERIFY2(
            err.contains("held by process " + QByteArray::number(::getpid())), err.constData());
        // It waits, and does not fail, for as long as the lock is held.
        QVERIFY(!finished.wait(1500));
        QCOMPARE(deps.state(), QProcess::Running);

        lock.release();
        QVERIFY(finished.wait(120000));
        err += deps.readAllStandardError();
        QVERIFY2(deps.exitStatus() == QProcess::NormalExit && deps.exitCode() == 0,
            (err + deps.readAllStandardOutput()).constData());
        QVERIFY2(err.contains("free again"), err.constData());
    }
};

QTEST_GUILESS_MAIN(tst_Deps)
#include "tst_deps.moc"
