#include "server/serverlog.h"

#include "core/writesome.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#else
#include <cstdio>
#endif

namespace ServerLog {

QString escaped(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t code = line.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < line.size()
            && line.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(line.at(i), line.at(i + 1));
            width = 2;
        }
        if (code == U'\\') {
            out += QLatin1String("\\\\");
        } else if (QChar::isPrint(code) && !QChar::isSurrogate(code)) {
            out += QStringView(line).mid(i, width);
        } else if (code < 0x100) {
            out += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u{%1}").arg(uint(code), 4, 16, QLatin1Char('0'));
        }
        i += width - 1;
    }
    return out;
}

} // namespace ServerLog

LogThrottle::LogThrottle(int linesPerWindow, int windowMs)
    : m_limit(linesPerWindow)
    , m_windowMs(windowMs)
{ }

bool LogThrottle::pass(qint64 nowMs)
{
    if (!m_started || nowMs - m_windowStart >= m_windowMs) {
        m_started = true;
        m_windowStart = nowMs;
        m_used = 0;
    }
    if (m_used < m_limit) {
        ++m_used;
        return true;
    }
    ++m_leftOut;
    return false;
}

int LogThrottle::takeLeftOut()
{
    const int n = m_leftOut;
    m_leftOut = 0;
    return n;
}

bool LogThrottle::summaryDue(qint64 nowMs) const
{
    return m_leftOut > 0 && nowMs - m_windowStart >= m_windowMs;
}

LogSink::LogSink(int fd, qsizetype capacity, QObject *parent)
    : QObject(parent)
    , m_capacity(capacity)
    , m_fd(fd)
{
#ifdef Q_OS_UNIX
    struct stat shared
    {
    };
    if (fstat(fd, &shared) == 0) {
        if (S_ISSOCK(shared.st_mode)) {
            m_socket = true;
        } else if (S_ISFIFO(shared.st_mode) || S_ISCHR(shared.st_mode)) {
            const int own = Posix::openOwnNonBlocking(fd);
            if (own >= 0) {
                m_fd = own;
                m_ownFd = true;
            } else if (S_ISFIFO(shared.st_mode)) {
                Posix::setNonBlocking(fd);
            }
        }
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &LogSink::flush);
#endif
}

LogSink::~LogSink()
{
    // A last try, without reports to handlers that may be gone.
    blockSignals(true);
    flush();
#ifdef Q_OS_UNIX
    if (m_ownFd)
        ::close(m_fd);
#endif
}

void LogSink::write(const QByteArray &line)
{
    if (m_broken || pendingBytes() + line.size() > m_capacity) {
        ++m_dropped;
        ++m_droppedTotal;
        return;
    }
    if (m_offset > 0 && m_pending.size() + line.size() > m_capacity) {
        m_pending.remove(0, m_offset);
        m_offset = 0;
    }
    m_pending += line;
    // While the descriptor is known to be full, the notifier says when it takes more.
    if (!m_notifier || !m_notifier->isEnabled())
        flush();
}

qsizetype LogSink::writeSome(const char *data, qsizetype size)
{
#ifdef Q_OS_UNIX
    return Posix::writeSome(m_fd, data, size, m_socket);
#else
    return qsizetype(std::fwrite(data, 1, size_t(size), stderr));
#endif
}

void LogSink::flush()
{
    while (m_offset < m_pending.size()) {
        const qsizetype n
            = writeSome(m_pending.constData() + m_offset, m_pending.size() - m_offset);
        if (n < 0) {
            // Nobody can ever read it (the reader has closed its end): stop trying.
            m_broken = true;
            const qint64 lines = m_pending.count('\n');
            m_dropped += lines;
            m_droppedTotal += lines;
            m_pending.clear();
            m_offset = 0;
            break;
        }
        if (n == 0) {
            if (m_notifier)
                m_notifier->setEnabled(true);
            return;
        }
        m_offset += n;
    }
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_pending.clear();
    m_offset = 0;
    if (m_dropped > 0 && !m_broken) {
        const qint64 count = m_dropped;
        m_dropped = 0;
        Q_EMIT linesDropped(count);
    }
}
