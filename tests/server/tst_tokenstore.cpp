/*
 * Tests TokenStore's one-use login tokens. issue returns a 48-character hex token tied to a user,
 * and take succeeds once for that user before the lifetime given to the constructor runs out. A
 * take for the wrong user spends the token too. The store caps its total and drops the oldest
 * token when full. It also caps the tokens pending per user, so one user's flood only displaces
 * that user's own tokens.
 */
#include "server/tokenstore.h"

#include <QTest>

class tst_TokenStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aTokenIsGoodOnceForItsUser()
    {
        TokenStore store(60000);
        const QByteArray token = store.issue(QStringLiteral("alice"));
        QVERIFY(store.take(token, QStringLiteral("alice")));
        QVERIFY(!store.take(token, QStringLiteral("alice")));
    }

    void anotherUsersTokenIsRefusedAndSpent()
    {
        TokenStore store(60000);
        const QByteArray token = store.issue(QStringLiteral("alice"));
        QVERIFY(!store.take(token, QStringLiteral("mallory")));
        QVERIFY(!store.take(token, QStringLiteral("alice")));
    }

    void expiredTokenIsRefused()
    {
        // A lifetime of 0 expires the token at once, and the failed take also removes it.
        TokenStore store(0);
        const QByteArray token = store.issue(QStringLiteral("alice"));
        QVERIFY(!store.take(token, QStringLiteral("alice")));
        QCOMPARE(store.size(), 0);
    }

    void tokensAreLongAndDistinct()
    {
        TokenStore store(60000);
        const QByteArray a = store.issue(QStringLiteral("alice"));
        const QByteArray b = store.issue(QStringLiteral("alice"));
        QVERIFY(a != b);
        // 48 hex characters are 24 bytes; fromHex followed by toHex gives the same text only if
        // the token is all lowercase hex.
        QCOMPARE(a.size(), 48);
        QCOMPARE(QByteArray::fromHex(a).toHex(), a);
        QVERIFY(store.take(b, QStringLiteral("alice")));
        // Tokens can be taken in any order, not only newest first.
        QVERIFY(store.take(a, QStringLiteral("alice")));
    }

    void aFullStoreDropsTheOldest()
    {
        // The store holds at most 3 tokens, so the fourth issue pushes out the first.
        TokenStore store(60000, 3);
        const QByteArray first = store.issue(QStringLiteral("u1"));
        store.issue(QStringLiteral("u2"));
        store.issue(QStringLiteral("u3"));
        const QByteArray fourth = store.issue(QStringLiteral("u4"));
        QCOMPARE(store.size(), 3);
        QVERIFY(!store.take(first, QStringLiteral("u1")));
        QVERIFY(store.take(fourth, QStringLiteral("u4")));
    }

    // One user asking for ticket after ticket replaces only its own.
    void aUsersFloodNeverEvictsAnotherUsersTicket()
    {
        // The third argument caps each user's pending tokens at 4.
        TokenStore store(60000, 64, 4);
        const QByteArray carols = store.issue(QStringLiteral("carol"));
        QList<QByteArray> mallorys;
        for (int i = 0; i < 4096; ++i)
            mallorys.append(store.issue(QStringLiteral("mallory")));
        QCOMPARE(store.pendingFor(QStringLiteral("mallory")), 4);
        // Four of mallory's tokens plus carol's one make five.
        QCOMPARE(store.size(), 5);
        QVERIFY(store.take(carols, QStringLiteral("carol")));
        // The newest four are good; the older ones gave way.
        QVERIFY(!store.take(mallorys.at(4091), QStringLiteral("mallory")));
        for (int i = 4092; i < 4096; ++i)
            QVERIFY(store.take(mallorys.at(i), QStringLiteral("mallory")));
        QCOMPARE(store.size(), 0);
        QCOMPARE(store.pendingFor(QStringLiteral("mallory")), 0);
    }
};

QTEST_GUILESS_MAIN(tst_TokenStore)
#include "tst_tokenstore.moc"
