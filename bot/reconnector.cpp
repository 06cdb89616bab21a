/*
 * Retries a login through one single-shot timer. A drop, or a temporary error during a login,
 * calls wait. wait draws a delay, doubles the next pause up to the longest one, and starts the
 * timer. The timer's timeout runs attempt, which marks a login under way and reconnects.
 * loginStarted arms the retries and resets the pause. A refusal disarms them until the next
 * loginStarted. m_loggingIn decides which errors count at all.
 */
#include "bot/reconnector.h"

#include "chat/wsock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

const QString Reconnector::AttemptText = QStringLiteral("Reconnecting");
const QString Reconnector::RefusedText
    = QStringLiteral("Login refused: wrong user name or password. Not reconnecting.");

Reconnector::Reconnector(WSock *ycht, Say say, quint32 seed, QObject *parent)
    : QObject(parent)
    , m_ycht(ycht)
    , m_say(std::move(say))
    , m_random(seed)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Reconnector::attempt);
}

Reconnector::~Reconnector() = default;

QString Reconnector::waitingText(int delayMs)
{
    // Whole seconds, never 0: 1499 ms shows 1 s, 400 ms rounds to 0 and shows 1 s.
    const int seconds = std::max(1, int(std::lround(delayMs / 1000.0)));
    return QStringLiteral("Reconnecting in %1 s").arg(seconds);
}

void Reconnector::setEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        m_timer->stop();
}

void Reconnector::setPauses(int baseMs, int maxMs)
{
    // For example, setPauses(0, -5) gives a shortest and a longest pause of 1 ms.
    m_basePauseMs = std::max(1, baseMs);
    m_maxPauseMs = std::max(m_basePauseMs, maxMs);
    m_nextPauseMs = m_basePauseMs;
}

void Reconnector::loginStarted()
{
    // A pending retry is dropped so that it cannot start a second login beside the hand one.
    m_timer->stop();
    m_armed = true;
    m_loggingIn = true;
    m_refused = false;
    m_rejoining = false;
    m_nextPauseMs = m_basePauseMs;
}

bool Reconnector::isWaiting() const
{
    return m_timer->isActive();
}

void Reconnector::roomJoined()
{
    m_nextPauseMs = m_basePauseMs;
    m_rejoining = false;
}

void Reconnector::connectionChanged(bool isConnected)
{
    if (isConnected) {
        m_loggingIn = false;
        return;
    }
    m_loggingIn = false;
    if (m_enabled && m_armed)
        wait();
}

void Reconnector::errorRaised(WSock::ErrorKind kind)
{
    // Once logged in, an error says nothing about the connection: a drop comes as
    // Connected(false). Neither does a command refused for want of a connection, nor a text
    // of the chat server's (a logout it sends comes with Connected(false) as well).
    const bool refusal = kind == WSock::ErrorKind::LoginRefused;
    // Only errors that answer a login under way count, and of those only a refusal or a temporary
    // error.
    if (!m_loggingIn || (!refusal && !WSock::isTemporary(kind)))
        return;
    m_loggingIn = false;
    if (refusal) {
        m_timer->stop();
        m_armed = false;
        m_refused = true;
        if (m_enabled)
            m_say(RefusedText);
        return;
    }
    if (m_enabled && m_armed)
        wait();
}

void Reconnector::wait()
{
    // A wait under way is neither restarted nor doubled again. An error followed by
    // Connected(false) for the same failure therefore waits once.
    if (m_timer->isActive())
        return;
    // Within a fifth either side of the pause.
    const double spread = 0.8 + 0.4 * m_random.generateDouble();
    // With the defaults, the first delay falls between 1600 and 2400 ms. The pauses that follow
    // are 4000, 8000 ms and so on, capped at 300000 ms. The doubling is done in qint64 so that it
    // cannot overflow.
    m_lastDelayMs = std::max(1, int(std::lround(m_nextPauseMs * spread)));
    m_nextPauseMs = int(std::min<qint64>(qint64(m_nextPauseMs) * 2, m_maxPauseMs));
    m_timer->start(m_lastDelayMs);
    m_say(waitingText(m_lastDelayMs));
    Q_EMIT waiting(m_lastDelayMs);
}

void Reconnector::attempt()
{
    if (!m_enabled || !m_armed)
        return;
    ++m_attempts;
    m_loggingIn = true;
    // isRejoining stays true until roomJoined or the next loginStarted.
    m_rejoining = true;
    m_say(AttemptText);
    Q_EMIT attemptStarted();
    m_ycht->ychtConnect();
}
