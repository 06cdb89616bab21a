#pragma once

#include "chat/wsock.h"

#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <functional>

class QTimer;

// Logs in again when the connection drops or a login fails for want of an answer: after a
// pause that doubles from attempt to attempt up to a longest one, each drawn within a fifth
// either side so that many bots do not come back in step. A join puts the pause back to the
// shortest. A login the login server refuses (a wrong password: it answered in full and turned
// the credentials down) ends the retries; a refused or failed connection, a login server that
// answers late, breaks off or cannot log in now (5xx, 429) is only a hiccup and is retried. WSock
// keeps the user and the password of the last login; nothing here holds or shows them. Off by
// default: then it does nothing at all.
class Reconnector : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultBasePauseMs = 2000;
    static constexpr int DefaultMaxPauseMs = 5 * 60 * 1000;

    // say shows a status line.
    using Say = std::function<void(const QString &)>;
    Reconnector(WSock *ycht, Say say, quint32 seed, QObject *parent = nullptr);
    ~Reconnector() override;

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // The shortest and the longest pause; tests use short ones.
    void setPauses(int baseMs, int maxMs);

    // A login was started by hand: it may be retried, from the shortest pause.
    void loginStarted();

    bool isWaiting() const;
    // The pause the next wait draws around.
    int nextPauseMs() const { return m_nextPauseMs; }
    // The pause of the wait under way or the last one.
    int lastDelayMs() const { return m_lastDelayMs; }
    // Logins started after a drop or a failure.
    int attempts() const { return m_attempts; }
    // The server refused the login; no more attempts until the next login by hand.
    bool refused() const { return m_refused; }
    // The session coming up is one of its own attempts, up to its first join.
    bool isRejoining() const { return m_rejoining; }

    // What the connection reports, passed on by the bot in the order it happens.
    void connectionChanged(bool isConnected);
    void errorRaised(WSock::ErrorKind kind);
    void roomJoined();

    static QString waitingText(int delayMs);
    static const QString AttemptText;
    static const QString RefusedText;

Q_SIGNALS:
    void waiting(int delayMs);
    void attemptStarted();

private:
    void wait();
    void attempt();

    WSock *m_ycht;
    Say m_say;
    QRandomGenerator m_random;
    QTimer *m_timer;
    bool m_enabled = false;
    // A login was made by hand and not refused since.
    bool m_armed = false;
    // A login is under way and has not been answered yet.
    bool m_loggingIn = false;
    bool m_refused = false;
    bool m_rejoining = false;
    int m_basePauseMs = DefaultBasePauseMs;
    int m_maxPauseMs = DefaultMaxPauseMs;
    int m_nextPauseMs = DefaultBasePauseMs;
    int m_lastDelayMs = 0;
    int m_attempts = 0;
};
