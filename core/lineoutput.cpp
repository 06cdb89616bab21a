#include "core/lineoutput.h"

#include "core/writesome.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Failures after which nobody can ever read what is written: the reader closed its end, or
// there is no descriptor to write to.
bool endsForGood(int error)
{
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN || error == EBADF
        || error == EINVAL;
}

qint64 lineCount(const char *data, qsizetype size)
{
    qint64 lines = 0;
    for (qsizetype i = 0; i < size; ++i)
        lines += data[i] == '\n';
    return lines;
}

} // namespace

LineOutput::LineOutput(int fd, qsizetype capacity, QObject *parent, Clock clock)
    : QObject(parent)
    , m_buffer(capacity)
    , m_clock(std::move(clock))
    , m_fd(fd)
{
    struct stat shared = {};
    if (::fstat(fd, &shared) == 0
        && (S_ISFIFO(shared.st_mode) || S_ISCHR(shared.st_mode) || S_ISSOCK(shared.st_mode))) {
        if (S_ISSOCK(shared.st_mode)) {
            m_socket = true;
        } else {
            const int own = Posix::openOwnNonBlocking(fd);
            if (own >= 0) {
                m_fd = own;
                m_ownFd = true;
            } else if (S_ISFIFO(shared.st_mode)) {
                // A pipe's writing end is this process's own as a rule.
                Posix::setNonBlocking(fd);
            }
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, &LineOutput::flush);
    }
    m_buffer.setDescriptor(m_fd);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &LineOutput::flush);
    m_latest.setSingleShot(true);
    m_latest.setInterval(LatestFlushMs);
    connect(&m_latest, &QTimer::timeout, this, [this] {
        if (!(m_notifier && m_notifier->isEnabled()) && !waitingToRetry())
            flush();
    });
    m_idleFlush = whenIdle(this, [this] {
        if (!m_buffer.isEmpty() && !(m_notifier && m_notifier->isEnabled()) && !waitingToRetry())
            flush();
    });
}

LineOutput::~LineOutput()
{
    blockSignals(true);
    flush();
    m_buffer.setDescriptor(-1);
    if (m_ownFd)
        ::close(m_fd);
}

qint64 LineOutput::now() const
{
    if (m_clock)
        return m_clock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

bool LineOutput::waitingToRetry() const
{
    return m_failed && now() - m_failedAtMs < RetryMs;
}

void LineOutput::write(const QByteArray &line, bool urgent)
{
    // A failed descriptor whose retry is due is tried first, so that what waited, and the
    // report of what it cost, come before this line.
    if (m_failed && !waitingToRetry())
        flush();
    if (m_broken) {
        ++m_dropped;
        ++m_droppedTotal;
        return;
    }
    if (!m_buffer.append(line.constData(), line.size())) {
        // Room first: what the descriptor takes now goes out (a busy loop may not go idle for
        // a long while, and the descriptor may have taken more since the notifier was set).
        if (!waitingToRetry())
            flush();
        if (m_broken || !m_buffer.append(line.constData(), line.size())) {
            ++m_dropped;
            ++m_droppedTotal;
            return;
        }
    }
    // While the descriptor is known to be full, the notifier says when it takes more; while it
    // has failed, the retry comes when its time has come.
    if (waitingToRetry())
        return;
    if ((urgent || !m_idleFlush) && !(m_notifier && m_notifier->isEnabled()))
        flush();
    else if (!m_latest.isActive())
        m_latest.start();
}

void LineOutput::fail(int error)
{
    if (endsForGood(error)) {
        // Nobody can ever read it (the reader has closed its end): stop trying.
        m_broken = true;
        const qint64 lines = lineCount(m_buffer.data(), m_buffer.size());
        m_dropped += lines;
        m_droppedTotal += lines;
        m_buffer.clear();
        m_retry.stop();
        return;
    }
    // A full disk or a size limit may pass: the lines wait, and the descriptor is tried again.
    m_failed = true;
    m_failedAtMs = now();
    m_failure = QString::fromLocal8Bit(std::strerror(error));
    m_retry.start();
}

void LineOutput::flush()
{
    while (!m_buffer.isEmpty()) {
        const qsizetype n = Posix::writeSome(m_fd, m_buffer.data(), m_buffer.size(), m_socket);
        if (n < 0) {
            fail(errno);
            if (m_notifier)
                m_notifier->setEnabled(false);
            return;
        }
        if (n == 0) {
            if (m_notifier)
                m_notifier->setEnabled(true);
            return;
        }
        m_buffer.consume(n);
    }
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_broken)
        return;
    m_retry.stop();
    m_failed = false;
    if (m_dropped > 0) {
        const qint64 count = m_dropped;
        m_dropped = 0;
        Q_EMIT linesDropped(count);
    }
    m_failure.clear();
}
