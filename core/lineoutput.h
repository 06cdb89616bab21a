#pragma once

#include "core/outputbuffer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;

// Lines for a descriptor that may stall (a pipe nobody reads, a terminal held with Ctrl-S) or
// close (a reader that went away), written without ever holding up the caller: lines wait in a
// bounded buffer that goes out when the event loop is idle, at once for an urgent line, and
// whenever the descriptor takes more. A line that does not fit first makes room by writing what
// the descriptor takes now, so that a busy loop that never goes idle loses only what the
// descriptor truly refuses; such lines are dropped and counted, and once the buffer has drained
// linesDropped reports them. A reader that went away (EPIPE) ends the writing for good; any other
// failure (a full disk, a size limit) is tried again RetryMs later, and the lines it cost are
// reported once writing works again. A pipe or terminal is written through a descriptor of its own,
// opened non-blocking, so that the shared one (a shell's terminal) keeps its mode; a socket is
// written with send(), so that neither its mode changes nor a reader that went away raises SIGPIPE.
class LineOutput : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype DefaultCapacity = 1024 * 1024;
    // How long a descriptor that failed is left alone before it is tried again.
    static constexpr int RetryMs = 1000;
    // A steady clock in milliseconds; tests give their own.
    using Clock = std::function<qint64()>;

    explicit LineOutput(int fd, qsizetype capacity = DefaultCapacity, QObject *parent = nullptr,
        Clock clock = Clock());
    // A last try that does not wait, without reports to handlers that may be gone.
    ~LineOutput() override;

    // One whole line, '\n' included.
    void write(const QByteArray &line, bool urgent = false);
    // Writes what the descriptor takes now (also while a failure waits for its retry).
    void flush();

    qsizetype pendingBytes() const { return m_buffer.size(); }
    qint64 droppedLines() const { return m_droppedTotal; }
    bool isBroken() const { return m_broken; }
    // The system's reason for the last failure (not for a full pipe) since writing last worked,
    // or empty; linesDropped may read it.
    QString failure() const { return m_failure; }

Q_SIGNALS:
    // Writing works again after count lines (since the last report) were dropped.
    void linesDropped(qint64 count);

private:
    qint64 now() const;
    // Whether a failed descriptor still waits for its retry.
    bool waitingToRetry() const;
    void fail(int error);

    OutputBuffer m_buffer;
    Clock m_clock;
    QTimer m_latest;
    QTimer m_retry;
    QSocketNotifier *m_notifier = nullptr;
    int m_fd;
    bool m_ownFd = false;
    bool m_socket = false;
    bool m_broken = false;
    bool m_idleFlush = false;
    bool m_failed = false;
    qint64 m_failedAtMs = 0;
    QString m_failure;
    qint64 m_dropped = 0;
    qint64 m_droppedTotal = 0;
};
