/*
 * Escapes log lines one character at a time, joining surrogate pairs so that each code point is
 * judged as a whole. Lines are throttled in fixed windows, each starting at the first pass() after
 * the last window ran out. A left-out count survives window changes until takeLeftOut clears it,
 * and summaryDue tells when the window that left lines out has ended.
 */
#include "server/serverlog.h"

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
            // A printable pair is copied as its two UTF-16 units; a lone surrogate falls through
            // and is shown by its code.
            out += QStringView(line).mid(i, width);
        } else if (code < 0x100) {
            // Padded to two hex digits, so a tab becomes \x09.
            out += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u{%1}").arg(uint(code), 4, 16, QLatin1Char('0'));
        }
        // Steps past the low surrogate already taken into code.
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
    // A window starts at the first call, and anew at the first call after it has lasted windowMs.
    // The used count resets then, but the left-out count does not.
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
    // A pass() in a new window moves the window's start, which puts off the summary until that
    // window ends too.
    return m_leftOut > 0 && nowMs - m_windowStart >= m_windowMs;
}
