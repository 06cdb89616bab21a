#pragma once

#include "core/outputbuffer.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Lines for a descriptor that may stall (a pipe nobody reads, a terminal held with Ctrl-S) or
// close (a reader that went away), written without ever holding up the caller: lines wait in a
// bounded buffer that goes out when the event loop is idle, at once for an urgent line, and
// whenever the descriptor takes more. Beyond the buffer lines are dropped and counted; once it
// has drained, linesDropped reports them. A reader that went away (EPIPE) ends the writing for
// good. A pipe or terminal is written through a descriptor of its own, opened non-blocking, so
// that the shared one (a shell's terminal) keeps its mode; a socket is written with send(), so
// that neither its mode changes nor a reader that went away raises SIGPIPE.
class LineOutput : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype DefaultCapacity = 1024 * 1024;

    explicit LineOutput(int fd, qsizetype capacity = DefaultCapacity, QObject *parent = nullptr);
    // A last try that does not wait, without reports to handlers that may be gone.
    ~LineOutput() override;

    // One whole line, '\n' included.
    void write(const QByteArray &line, bool urgent = false);
    // Writes what the descriptor takes now.
    void flush();

    qsizetype pendingBytes() const { return m_buffer.size(); }
    qint64 droppedLines() const { return m_droppedTotal; }
    bool isBroken() const { return m_broken; }

Q_SIGNALS:
    // Writing works again after count lines (since the last report) were dropped.
    void linesDropped(qint64 count);

private:
    OutputBuffer m_buffer;
    QTimer m_latest;
    QSocketNotifier *m_notifier = nullptr;
    int m_fd;
    bool m_ownFd = false;
    bool m_socket = false;
    bool m_broken = false;
    bool m_idleFlush = false;
    qint64 m_dropped = 0;
    qint64 m_droppedTotal = 0;
};
