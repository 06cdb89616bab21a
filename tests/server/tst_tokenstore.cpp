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
        QCOMPARE(a.size(), 48);
        QCOMPARE(QByteArray::fromHex(a).toHex(), a);
        QVERIFY(store.take(b, QStringLiteral("alice")));
        QVERIFY(store.take(a, QStringLiteral("alice")));
    }

    void aFullStoreDropsTheOldest()
    {
        TokenStore store(60000, 3);
        const QByteArray first = store.issue(QStringLiteral("u1"));
        store.issue(QStringLiteral("u2"));
        store.issue(QStringLiteral("u3"));
        const QByteArray fourth = store.issue(QStringLiteral("u4"));
        QCOMPARE(store.size(), 3);
        QVERIFY(!store.take(first, QStringLiteral("u1")));
        QVERIFY(store.take(fourth, QStringLiteral("u4")));
    }
};

QTEST_GUILESS_MAIN(tst_TokenStore)
#include "tst_tokenstore.moc"
