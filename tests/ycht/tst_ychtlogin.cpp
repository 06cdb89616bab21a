/*
 * Unit tests for the YCHT login steps: building the HTTP login request, percent-encoding the user
 * name and password inside it, pulling the Y and T cookies out of the server's reply, wrapping
 * name and cookies into the first chat packet, and splitting a HOST[:PORT] setting. The packet
 * test builds with BuildLoginPacket and reads back with SplitArrival, so it checks that the two
 * agree. Each data-driven slot has a `_data` function that fills named rows, and the slot fetches
 * one row at a time.
 */
#include "ycht/ychtcodec.h"
#include "ycht/ychtlogin.h"

#include <QTest>

class tst_YchtLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginRequest()
    {
        // The request is pinned byte for byte, header order and CRLF line ends included, with the
        // host argument as the Host header and an empty line closing the headers.
        const QByteArray expected
            = "GET /config/login?.tries=1&.src=chat&.last=&promo=&lg=&.intl=&.bypass=&.chkP=Y"
              "&login=natterly&passwd=s3cret HTTP/1.1\r\n"
              "Accept: */*\r\n"
              "Accept -Language: en -us\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"
              "Host: localhost\r\n"
              "Connection: Close\r\n"
              "\r\n";
        QCOMPARE(Ycht::BuildLoginRequest("natterly", "s3cret", "localhost"), expected);
    }

    void percentEncoding_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("unreserved") << QByteArray("aZ09-_.~") << QByteArray("aZ09-_.~");
        // Together the rows show that only letters, digits and - _ . ~ pass unchanged; every other
        // byte, '%' and bytes above 0x7F included, becomes '%' and two upper-case hex digits.
        QTest::newRow("query breakers")
            << QByteArray("a&passwd=b c") << QByteArray("a%26passwd%3Db%20c");
        QTest::newRow("request breakers")
            << QByteArray("x\r\nHost: y") << QByteArray("x%0D%0AHost%3A%20y");
        QTest::newRow("high bytes") << QByteArray("\xE9\xFF") << QByteArray("%E9%FF");
        QTest::newRow("percent itself") << QByteArray("100%") << QByteArray("100%25");
    }
    void percentEncoding()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(Ycht::PercentEncode(value), encoded);
        // The same value as login and password must appear only in encoded form, so an '&', '=',
        // blank or line break in it cannot add a query field or a header line.
        const QByteArray request = Ycht::BuildLoginRequest(value, value, "h");
        QVERIFY(request.contains("&login=" + encoded + "&passwd=" + encoded + " HTTP/1.1\r\n"));
    }

    void extractCookies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("cookies");
        const QByteArray invalid = "Invalid";
        // The rows fix the rule: the text from the first 'Y=' up to the next ';', then from the
        // first later 'T=' up to its next ';', joined by '; ', whether in headers or body; names
        // are case-sensitive, and anything missing or out of order yields the literal Invalid.
        QTest::newRow("typical headers")
            << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie: Y=v=1&n=abc; path=/\r\n"
                          "Set-Cookie: T=z=XyZ&a=1; path=/\r\n\r\n")
            << QByteArray("Y=v=1&n=abc; T=z=XyZ&a=1");
        QTest::newRow("in the body")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\nY=v=a;T=z=b;") << QByteArray("Y=v=a; T=z=b");
        QTest::newRow("first of each")
            << QByteArray("Y=v=1; Y=v=2; T=z=3; T=z=4;") << QByteArray("Y=v=1; T=z=3");
        QTest::newRow("empty Y value") << QByteArray("Y=v=;T=z=;") << QByteArray("Y=v=; T=z=");
        QTest::newRow("no semicolon after Y") << QByteArray("Y=v=abc T=z=def;") << invalid;
        QTest::newRow("no Y") << QByteArray("T=z=def;") << invalid;
        QTest::newRow("T before Y") << QByteArray("T=z=def; Y=v=abc;") << invalid;
        QTest::newRow("no semicolon after T") << QByteArray("Y=v=abc; T=z=def") << invalid;
        QTest::newRow("case matters") << QByteArray("y=v=abc; t=z=def;") << invalid;
        QTest::newRow("empty") << QByteArray() << invalid;
    }
    void extractCookies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, cookies);
        QCOMPARE(Ycht::ExtractCookies(reply), cookies);
    }

    void loginPacket()
    {
        const QByteArray p = Ycht::BuildLoginPacket("natterly", "Y=v=1; T=z=2");
        const QList<Ycht::Packet> packets = Ycht::SplitArrival(p);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets[0].type, quint8(1));
        QCOMPARE(packets[0].payload, QByteArray("natterly\x01Y=v=1; T=z=2"));
    }

    void hostPort_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("name only") << "localhost"
                                   << "localhost" << 80;
        QTest::newRow("name and port") << "chat.example:8002"
                                       << "chat.example" << 8002;
        QTest::newRow("blanks") << "  localhost:99  "
                                << "localhost" << 99;
        // A port that is not a number, or above 65535 as 70000 is, falls back to the default
        // passed to ParseHostPort, here 80; brackets are stripped from an IPv6 host, and a bare
        // IPv6 address is not split at its colons.
        QTest::newRow("bad port") << "localhost:http"
                                  << "localhost" << 80;
        QTest::newRow("port out of range") << "localhost:70000"
                                           << "localhost" << 80;
        QTest::newRow("v6 bracketed") << "[::1]:5000"
                                      << "::1" << 5000;
        QTest::newRow("v6 bracketed no port") << "[::1]"
                                              << "::1" << 80;
        QTest::newRow("v6 bare") << "::1"
                                 << "::1" << 80;
    }
    void hostPort()
    {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(int, port);
        const Ycht::HostPort hp = Ycht::ParseHostPort(server, 80);
        QCOMPARE(hp.host, host);
        QCOMPARE(int(hp.port), port);
    }
};

QTEST_GUILESS_MAIN(tst_YchtLogin)
#include "tst_ychtlogin.moc"
