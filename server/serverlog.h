#pragma once

#include "core/lineoutput.h"

#include <QByteArray>
#include <QString>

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

// The log's lines on a descriptor (standard error), never blocking the server: each goes out at
// once as far as the descriptor takes it, the rest waits in a bounded buffer; beyond it lines are
// dropped and counted, and linesDropped reports them once the buffer has drained.
class LogSink : public LineOutput
{
public:
    using LineOutput::LineOutput;

    // One line, '\n' included.
    void write(const QByteArray &line) { LineOutput::write(line, true); }
};
