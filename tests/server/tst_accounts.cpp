/*
 * Checks which user and password pairs Accounts accepts in its two modes. A default-constructed
 * Accounts is what these tests call open mode: any well-formed name with a non-empty password gets
 * in. Accounts::load and Accounts::fromLines build one that accepts only the name and password
 * pairs of its lines. They report a bad line or an unreadable file through an error string.
 */
#include "server/accounts.h"

#include <QTemporaryDir>
#include <QTest>

class tst_Accounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Names from two to thirty-two bytes pass, as does the one high byte in "high letters".
    // Blanks, commas, control bytes, the other high bytes listed and an empty password all fail.
    void openModeTakesAnyValidNameWithAPassword_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ordinary") << QByteArray("alice") << QByteArray("x") << true;
        QTest::newRow("shortest name") << QByteArray("al") << QByteArray("x") << true;
        QTest::newRow("longest name") << QByteArray(32, 'a') << QByteArray("x") << true;
        QTest::newRow("high letters") << QByteArray("Ren\xE9") << QByteArray("x") << true;
        QTest::newRow("empty password") << QByteArray("alice") << QByteArray() << false;
        QTest::newRow("one byte") << QByteArray("a") << QByteArray("x") << false;
        QTest::newRow("33 bytes") << QByteArray(33, 'a') << QByteArray("x") << false;
        QTest::newRow("blank") << QByteArray("al ice") << QByteArray("x") << false;
        QTest::newRow("comma") << QByteArray("al,ice") << QByteArray("x") << false;
        QTest::newRow("byte 0x01") << QByteArray("al\x01ice") << QByteArray("x") << false;
        QTest::newRow("byte 0x02") << QByteArray("al\x02ice") << QByteArray("x") << false;
        QTest::newRow("byte 0xC0") << QByteArray("al\xC0ice") << QByteArray("x") << false;
        QTest::newRow("byte 0x80") << QByteArray("al\x80ice") << QByteArray("x") << false;
        QTest::newRow("non-breaking space") << QByteArray("al\xA0ice") << QByteArray("x") << false;
        QTest::newRow("control byte") << QByteArray("al\tice") << QByteArray("x") << false;
    }
    void openModeTakesAnyValidNameWithAPassword()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(bool, accepted);
        // A fresh Accounts has no lines loaded, so only the shape of the name and the password
        // decides.
        QCOMPARE(Accounts().accepts(user, password), accepted);
    }

    void fileModeTakesOnlyItsLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("accounts"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Lines end in CRLF or LF, and the comment and the blank line must not count, so size() is
        // 2. Only the first colon splits a line, which makes "open:sesame" alice's whole password.
        // "Bob" is found as "bob", and the password with an extra trailing blank is refused.
        file.write("# operators\r\nalice:open:sesame\r\n\r\nBob:pw\n");
        file.close();
        Accounts accounts;
        QString error;
        QVERIFY(Accounts::load(path, &accounts, &error));
        QVERIFY(!accounts.isOpen());
        QCOMPARE(accounts.size(), 2);
        QVERIFY(accounts.accepts("alice", "open:sesame"));
        QVERIFY(accounts.accepts("bob", "pw"));
        QVERIFY(!accounts.accepts("alice", "open"));
        QVERIFY(!accounts.accepts("alice", "open:sesame "));
        QVERIFY(!accounts.accepts("carol", "pw"));
    }

    void badLineIsNamedButNotShown()
    {
        bool ok = true;
        QString error;
        // The second line has a blank in its name and the third an empty password. The message
        // must point at a line without echoing the password written on it.
        Accounts::fromLines({ "alice:pw", "bad name:topsecret", "nopassword:" }, &error, &ok);
        QVERIFY(!ok);
        QVERIFY(error.contains(QLatin1String("line")));
        QVERIFY(!error.contains(QLatin1String("topsecret")));
    }

    void missingFileIsAnError()
    {
        Accounts accounts;
        QString error;
        // A path that cannot be opened gives false and a non-empty message.
        QVERIFY(!Accounts::load(QStringLiteral("/nonexistent/accounts"), &accounts, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_Accounts)
#include "tst_accounts.moc"
