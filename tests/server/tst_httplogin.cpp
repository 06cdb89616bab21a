/*
 * Tests HttpLogin against the client's Ycht helpers. A login request built by
 * Ycht::BuildLoginRequest must parse back to the same user and password. Replies must yield the
 * cookies the client extracts, and the T cookie must give back its token. It also checks which
 * request heads are refused, that the first value of a repeated key wins, and where headEnd puts
 * the end of a head with CRLF or bare LF endings.
 */
#include "server/httplogin.h"
#include "ycht/ychtlogin.h"

#include <QTest>

class tst_HttpLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theClientsRequestIsRead_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("plain") << QByteArray("alice") << QByteArray("secret");
        // Bytes such as &, =, space, + and % must survive the client's escaping and the server's
        // unescaping unchanged.
        QTest::newRow("query characters") << QByteArray("a&b=c") << QByteArray("p&passwd=x y+z%");
        // Bytes above 0x7F that are not valid UTF-8 must round-trip as raw bytes.
        QTest::newRow("high bytes") << QByteArray("caf\xE9") << QByteArray("\x80\xFF");
        QTest::newRow("empty password") << QByteArray("alice") << QByteArray();
    }
    void theClientsRequestIsRead()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        const QByteArray request = Ycht::BuildLoginRequest(user, password, "localhost");
        // headEnd of a whole built request equals its size, so the builder sends only a head and
        // no body.
        QCOMPARE(HttpLogin::headEnd(request), request.size());
        const auto credentials = HttpLogin::parseRequest(request);
        QVERIFY(credentials);
        QCOMPARE(credentials->user, user);
        QCOMPARE(credentials->password, password);
    }

    void requestsThatAreNotLogins_data()
    {
        QTest::addColumn<QByteArray>("head");
        // Only GET counts as a login, even when the query holds both keys.
        QTest::newRow("POST") << QByteArray("POST /config/login?login=a&passwd=b HTTP/1.1\r\n\r\n");
        QTest::newRow("no query") << QByteArray("GET /config/login HTTP/1.1\r\n\r\n");
        QTest::newRow("no password") << QByteArray("GET /?login=alice HTTP/1.1\r\n\r\n");
        QTest::newRow("no user") << QByteArray("GET /?passwd=x HTTP/1.1\r\n\r\n");
        // A % not followed by two hex digits makes the whole request fail to parse, here inside
        // the user and below at the very end.
        QTest::newRow("broken escape") << QByteArray("GET /?login=al%2&passwd=x HTTP/1.1\r\n\r\n");
        QTest::newRow("escape at the end")
            << QByteArray("GET /?login=alice&passwd=x% HTTP/1.1\r\n\r\n");
        QTest::newRow("empty") << QByteArray("\r\n\r\n");
    }
    void requestsThatAreNotLogins()
    {
        QFETCH(QByteArray, head);
        QVERIFY(!HttpLogin::parseRequest(head));
    }

    void firstValueOfAKeyCounts()
    {
        const auto c = HttpLogin::parseRequest(
            "GET /?passwd=one&login=alice&passwd=two&login=bob HTTP/1.1\n\n");
        QVERIFY(c);
        QCOMPARE(c->user, QByteArray("alice"));
        QCOMPARE(c->password, QByteArray("one"));
    }

    void headEnd_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("end");
        // The end is the offset just past the blank line: "GET / HTTP/1.1\r\n" is 16 bytes, "A:
        // b\r\n" 6 more and the final "\r\n" 2 more, giving 24, where the body starts.
        QTest::newRow("CRLF") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n\r\nbody") << 24;
        // "GET /\n" is 6 bytes, "A: b\n" 5 more and the lone "\n" 1 more, giving 12.
        QTest::newRow("bare LF") << QByteArray("GET /\nA: b\n\nbody") << 12;
        // Without the blank line the head is incomplete and -1 is returned; empty data gives the
        // same.
        QTest::newRow("incomplete") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n") << -1;
        QTest::newRow("nothing") << QByteArray() << -1;
    }
    void headEnd()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, end);
        QCOMPARE(HttpLogin::headEnd(data), end);
    }

    void acceptedReplyGivesTheClientBothCookies()
    {
        // The first argument becomes the n value of the Y cookie and the second the z value of the
        // T cookie, as the expected cookie string shows.
        const QByteArray reply = HttpLogin::acceptedReply("0011aabb", "c0ffee42");
        QVERIFY(reply.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(reply.contains("\r\nConnection: close\r\n"));
        QCOMPARE(reply.count("Set-Cookie: "), 2);
        const QByteArray cookies = Ycht::ExtractCookies(reply);
        QCOMPARE(cookies, QByteArray("Y=v=1&n=0011aabb; T=z=c0ffee42"));
        // tokenFromCookies takes the hex after "T=z=", so the token set in the reply comes back
        // from what the client would send.
        QCOMPARE(HttpLogin::tokenFromCookies(cookies), QByteArray("c0ffee42"));
    }

    void refusalsCarryNoCookies()
    {
        // Neither refusal sets a cookie, so the client's extraction yields its InvalidCookies
        // value.
        QCOMPARE(Ycht::ExtractCookies(HttpLogin::refusedReply()), Ycht::InvalidCookies);
        QCOMPARE(Ycht::ExtractCookies(HttpLogin::badRequestReply()), Ycht::InvalidCookies);
    }

    void tokenFromCookies_data()
    {
        QTest::addColumn<QByteArray>("cookies");
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("as the client sends them")
            << QByteArray("Y=v=1&n=ab; T=z=0a1b") << QByteArray("0a1b");
        QTest::newRow("with its semicolon")
            << QByteArray("Y=v=1; T=z=0a1b; path=/") << QByteArray("0a1b");
        QTest::newRow("no T cookie") << QByteArray("Y=v=1&n=ab;") << QByteArray();
        // A T cookie whose value is not hex gives an empty token, the same as no T cookie.
        QTest::newRow("not hex") << QByteArray("T=z=xyz") << QByteArray();
    }
    void tokenFromCookies()
    {
        QFETCH(QByteArray, cookies);
        QFETCH(QByteArray, token);
        QCOMPARE(HttpLogin::tokenFromCookies(cookies), token);
    }
};

QTEST_GUILESS_MAIN(tst_HttpLogin)
#include "tst_httplogin.moc"
