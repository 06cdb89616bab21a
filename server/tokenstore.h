#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>

// Login tickets: random, bound to one user, good for one chat login within their lifetime.
// A user holds a few at most: a new one replaces that user's oldest, so that nobody can push out
// another user's ticket by asking for many. Only when the whole store is full (so many users
// asked at once) does the oldest ticket of all give way.
class TokenStore
{
public:
    static constexpr int DefaultCapacity = 4096;
    static constexpr int DefaultPerUser = 4;

    explicit TokenStore(
        int lifetimeMs, int capacity = DefaultCapacity, int perUser = DefaultPerUser);

    // A fresh token for the user.
    QByteArray issue(const QString &userKey);
    // Whether the token was issued to that user and is still good. Any token presented is spent.
    bool take(const QByteArray &token, const QString &userKey);
    int size() const { return int(m_tokens.size()); }
    int pendingFor(const QString &userKey) const { return int(m_byUser.value(userKey).size()); }

    // Random bytes as lowercase hex, from the system's secure generator.
    static QByteArray randomHex(int bytes);

private:
    void prune();
    void remove(const QByteArray &token);

    struct Ticket
    {
        QString userKey;
        qint64 expires = 0;
    };
    QHash<QByteArray, Ticket> m_tokens;
    // Each user's tickets, oldest first.
    QHash<QString, QList<QByteArray>> m_byUser;
    // All tickets in the order of issue; entries of tickets already gone are skipped.
    std::deque<QByteArray> m_order;
    QElapsedTimer m_clock;
    int m_lifetimeMs;
    int m_capacity;
    int m_perUser;
};
