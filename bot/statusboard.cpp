/*
 * Keeps what the bot shows of itself (title, status line with its history, the Start/Stop and mode
 * captions, the message counters and the time text) and reports every change through a signal.
 * Lines come in through AddLog, AddError or the sink. addLine appends each line to a bounded deque
 * and decides what the status bar shows. An error starts the hold timer, a routine line written
 * during the hold is parked in m_heldBack, and releaseHold shows it once the monotonic hold has
 * passed. Each clock can be injected (time of day at construction, stamp and monotonic
 * milliseconds through setClocks) and falls back to the local or elapsed clock when null.
 */
#include "bot/statusboard.h"

#include "bot/modetimers.h"
#include "core/localclock.h"
#include "core/product.h"

#include <QLocale>

namespace {

// The system's long time format without its time zone, "HH:mm:ss t" giving "HH:mm:ss".
QString timeFormatWithoutZone()
{
    // Quote marks toggle the quoted state and are copied as they are, so a 't' inside literal text
    // stays in the format.
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out.append(c);
        } else if (!quoted && c == QLatin1Char('t')) {
            // The zone and the blanks that lead up to it.
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
        } else {
            out.append(c);
        }
    }
    // Drops the blanks that a leading zone leaves. For "t HH:mm:ss" the 't' is skipped while out
    // is still empty, out becomes " HH:mm:ss", and trimming gives "HH:mm:ss".
    return out.trimmed();
}

} // namespace

const QString StatusBoard::ProductTitle = QString::fromLatin1(Product::Title);
const QString StatusBoard::StartCaption = QStringLiteral("Start Bot");
const QString StatusBoard::StopCaption = QStringLiteral("Stop Bot");

StatusBoard::StatusBoard(std::function<QTime()> timeOfDay, QObject *parent)
    : QObject(parent)
    , m_timeOfDay(std::move(timeOfDay))
    , m_title(ProductTitle + QStringLiteral(" ( Not Logged In )"))
{
    setObjectName(QStringLiteral("statusBoard"));
    // Started here, so when no test clock is set the hold is measured from construction on.
    m_elapsed.start();
    // Single-shot, because releaseHold restarts the timer itself for any time still left.
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, &StatusBoard::releaseHold);
}

void StatusBoard::setClocks(std::function<QDateTime()> now, std::function<qint64()> monotonicMs)
{
    m_now = std::move(now);
    m_monotonicMs = std::move(monotonicMs);
}

qint64 StatusBoard::monotonicNow() const
{
    return m_monotonicMs ? m_monotonicMs() : m_elapsed.elapsed();
}

QList<StatusBoard::LogLine> StatusBoard::history() const
{
    // m_history is stored oldest first, so the reverse iterators give newest first.
    return QList<LogLine>(m_history.rbegin(), m_history.rend());
}

QString StatusBoard::startStopCaption() const
{
    return m_running ? StopCaption : StartCaption;
}

QString StatusBoard::modeButtonCaption() const
{
    return QString::fromLatin1(ModeTimers::modeRow(m_mode).buttonCaption);
}

QString StatusBoard::messageSentText() const
{
    // The optional stays empty until resetCounters runs, which keeps the box blank. After that a
    // count of 3 gives "3".
    return m_messagesSent ? QString::number(*m_messagesSent) : QString();
}

QString StatusBoard::messageReceivedText() const
{
    return m_messagesReceived ? QString::number(*m_messagesReceived) : QString();
}

QString StatusBoard::timeText() const
{
    // Formatting through the locale costs more than the rest of a PM's road, so the format is
    // made once and the text once a second (once a millisecond if the format shows them).
    const QTime time = m_timeOfDay ? m_timeOfDay() : LocalClock::now().time();
    if (m_timeFormat.isNull()) {
        m_timeFormat = timeFormatWithoutZone();
        m_timeFormatShowsMs = m_timeFormat.contains(QLatin1Char('z'));
    }
    // Without milliseconds in the format, 10:15:07.250 and 10:15:07.900 both become 10:15:07, so
    // the second call returns the cached text. An invalid time is compared as it is.
    const QTime shown = m_timeFormatShowsMs || !time.isValid()
        ? time
        : QTime(time.hour(), time.minute(), time.second());
    if (m_timeText.isNull() || shown != m_timeTextOf) {
        m_timeTextOf = shown;
        m_timeText = QLocale::system().toString(time, m_timeFormat);
    }
    return m_timeText;
}

void StatusBoard::AddLog(const QString &text)
{
    addLine(text, false);
}

void StatusBoard::AddError(const QString &text)
{
    addLine(text, true);
}

void StatusBoard::addLine(const QString &text, bool error)
{
    // The stamp comes from the test clock when one is set, otherwise from the local clock.
    m_history.push_back({ m_now ? m_now() : LocalClock::now(), text, error });
    // The 201st line pushes the oldest one out, so the deque never holds more than HistoryLimit
    // lines.
    if (m_history.size() > size_t(HistoryLimit))
        m_history.pop_front();
    // statusLine and statusLineChanged follow every line at once, whatever the hold does to the
    // shown line.
    m_statusLine = text;
    Q_EMIT statusLineChanged(text);
    Q_EMIT historyChanged();

    const qint64 now = monotonicNow();
    if (error) {
        // An error restarts the hold from now and drops any parked routine line, because the error
        // is newer than it.
        m_holdEndsMs = now + ErrorHoldMs;
        m_heldBack.reset();
        m_holdTimer.start(int(ErrorHoldMs));
        show(text, true);
    } else if (m_shownIsError && now < m_holdEndsMs) {
        m_heldBack = text;
    } else {
        // With nothing parked, the timer has nothing to release, so it is stopped.
        m_heldBack.reset();
        m_holdTimer.stop();
        show(text, false);
    }
}

void StatusBoard::releaseHold()
{
    // A timeout with nothing parked does nothing.
    if (!m_heldBack)
        return;
    // The check uses the monotonic clock, not the timer. If the hold ends at 5000 ms and this runs
    // at 4200 ms, the timer is restarted for the remaining 800 ms.
    const qint64 left = m_holdEndsMs - monotonicNow();
    if (left > 0) {
        m_holdTimer.start(int(left));
        return;
    }
    const QString text = *m_heldBack;
    m_heldBack.reset();
    show(text, false);
}

void StatusBoard::show(const QString &text, bool error)
{
    m_shownLine = text;
    m_shownIsError = error;
    Q_EMIT shownLineChanged(text, error);
}

StatusBoard::Sink StatusBoard::sink()
{
    // The lambda captures this, so the sink must not be called once the board is gone.
    return [this](const QString &text) { AddLog(text); };
}

void StatusBoard::showState(const QString &state)
{
    // A state of "Logged In" gives the product title followed by " ( Logged In )".
    const QString title = ProductTitle + QStringLiteral(" ( ") + state + QStringLiteral(" )");
    // Told once: the start-up shows the state the board began with.
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged(m_title);
}

void StatusBoard::showRunning(bool running)
{
    // Emits even when the value is unchanged; startStopCaption reads m_running.
    m_running = running;
    Q_EMIT runningChanged(running);
}

void StatusBoard::showMode(int mode)
{
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

void StatusBoard::resetCounters()
{
    // Setting both optionals to 0 is what makes the counter texts appear.
    m_messagesReceived = 0;
    m_messagesSent = 0;
    Q_EMIT statusFieldsChanged();
}

void StatusBoard::countPost()
{
    // Stamps the post with the current time text. value_or makes the first post before any reset
    // count as 1.
    m_sentAt = timeText();
    m_messagesSent = m_messagesSent.value_or(0) + 1;
    Q_EMIT statusFieldsChanged();
}

void StatusBoard::countRoomChange()
{
    m_roomChange = timeText();
    Q_EMIT statusFieldsChanged();
}
