#include "core/lineoutput.h"

#include "core/writesome.h"

#include <QSocketNotifier>

#include <sys/stat.h>
#include <unistd.h>

LineOutput::LineOutput(int fd, qsizetype capacity, QObject *parent)
    : QObject(parent)
    , m_buffer(capacity)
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
    m_latest.setSingleShot(true);
    m_latest.setInterval(LatestFlushMs);
    connect(&m_latest, &QTimer::timeout, this, [this] {
        if (!(m_notifier && m_notifier->isEnabled()))
            flush();
    });
    m_idleFlush = whenIdle(this, [this] {
        if (!m_buffer.isEmpty() && !(m_notifier && m_notifier->isEnabled()))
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

void LineOutput::write(const QByteArray &line, bool urgent)
{
    if (m_broken || !m_buffer.append(line.constData(), line.size())) {
        ++m_dropped;
        ++m_droppedTotal;
        return;
    }
    // While the descriptor is known to be full, the notifier says when it takes more.
    if ((urgent || !m_idleFlush) && !(m_notifier && m_notifier->isEnabled()))
        flush();
    else if (!m_latest.isActive())
        m_latest.start();
}

void LineOutput::flush()
{
    while (!m_buffer.isEmpty()) {
        const qsizetype n = Posix::writeSome(m_fd, m_buffer.data(), m_buffer.size(), m_socket);
        if (n < 0) {
            // Nobody can ever read it (the reader has closed its end): stop trying.
            m_broken = true;
            qint64 lines = 0;
            for (qsizetype i = 0; i < m_buffer.size(); ++i)
                lines += m_buffer.data()[i] == '\n';
            m_dropped += lines;
            m_droppedTotal += lines;
            m_buffer.clear();
            break;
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
    if (m_dropped > 0 && !m_broken) {
        const qint64 count = m_dropped;
        m_dropped = 0;
        Q_EMIT linesDropped(count);
    }
}
