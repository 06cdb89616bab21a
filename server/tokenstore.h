#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <deque>

// Login tickets: random, bound to one user, good for one chat login within their lifetime.
class TokenStore
{
public:
    static constexpr int DefaultCapacity = 4096;

    explicit TokenStore(int lifetimeMs, int capacity = DefaultCapacity);

    // A fresh token for the user; the oldest tickets give way when the store is full.
    QByteArray issue(const QString &userKey);
    // Whether the token was issued to that user and is still good. Any token presented is spent.
    bool take(const QByteArray &token, const QString &userKey);
    int size() const { return int(m_tokens.size()); }

    // Random bytes as lowercase hex, from the system's secure generator.
    static QByteArray randomHex(int bytes);

private:
    void prune();

    struct Ticket
    {
        QString userKey;
        qint64 expires = 0;
    };
    QHash<QByteArray, Ticket> m_tokens;
    std::deque<QByteArray> m_order;
    QElapsedTimer m_clock;
    int m_lifetimeMs;
    int m_capacity;
};
