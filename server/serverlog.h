#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace ServerLog {

// A log line that shows every character it holds: a backslash doubled, anything not printable
// (control characters, also the C1 controls that the undefined Windows-1252 bytes 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D become; format characters such as direction overrides) as \xhh or
// \u{hhhh}. What a client names can then neither fake a line nor hide part of one.
QString escaped(const QString &line);

} // namespace ServerLog

// Lets through at most so many lines of one kind per window of time and counts the rest, so
// that a repeated event costs the log a summary instead of a line each time.
class LogThrottle
{
public:
    LogThrottle(int linesPerWindow, int windowMs);

    // Whether a line may be logged now; if not, it is counted as left out.
    bool pass(qint64 nowMs);
    // Lines left out since the last call; the caller reports them.
    int takeLeftOut();
    int leftOut() const { return m_leftOut; }
    // Whether the window in which lines were left out is over, so that a summary is due.
    bool summaryDue(qint64 nowMs) const;

private:
    qint64 m_windowStart = 0;
    int m_used = 0;
    int m_leftOut = 0;
    int m_limit;
    int m_windowMs;
    bool m_started = false;
};

// Writes whole lines to a descriptor without ever blocking the caller: lines wait in a bounded
// buffer that goes out whenever the descriptor takes more. When the buffer is full (nobody reads
// the log) lines are dropped and counted; once the buffer has drained, linesDropped reports the
// count. A pipe or terminal is written through a descriptor of its own, opened non-blocking, so
// that the shared one (a shell's terminal) keeps its mode.
class LogSink : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype DefaultCapacity = 1024 * 1024;

    explicit LogSink(int fd, qsizetype capacity = DefaultCapacity, QObject *parent = nullptr);
    ~LogSink() override;

    // One line, '\n' included.
    void write(const QByteArray &line);
    qsizetype pendingBytes() const { return m_pending.size() - m_offset; }
    qint64 droppedLines() const { return m_droppedTotal; }

Q_SIGNALS:
    // Writing works again after lines were dropped; count is how many since the last report.
    void linesDropped(qint64 count);

private:
    void flush();
    qsizetype writeSome(const char *data, qsizetype size);

    QByteArray m_pending;
    qsizetype m_offset = 0;
    qsizetype m_capacity;
    qint64 m_dropped = 0;
    qint64 m_droppedTotal = 0;
    QSocketNotifier *m_notifier = nullptr;
    int m_fd;
    bool m_ownFd = false;
    bool m_socket = false;
    bool m_broken = false;
};
