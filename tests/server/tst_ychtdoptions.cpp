/*
 * Checks how the ychtd command line becomes server and chatter settings. Each test registers the
 * options with addYchtdOptions on a fresh QCommandLineParser and parses an argument list whose
 * first entry is the program name. readYchtdOptions then fills a YchtdOptions, or returns false
 * and leaves the reason in an error string. The tests cover the defaults, every option set at
 * once, a table of refused values, and the listener line the program prints together with how a
 * client reads it back. The last test runs the built program as a child process and chats through
 * the listeners it prints.
 */
#include "tests/support/serverfixture.h"
#include "tests/support/ychtdoutput.h"

#include "server/ychtdoptions.h"

#include <QCommandLineParser>
#include <QProcess>
#include <QTemporaryDir>

class tst_YchtdOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no options at all, parsing succeeds and every field holds its default. Timeouts are
    // held in milliseconds, so 30 * 60 * 1000 is thirty minutes of idle time.
    void defaults()
    {
        QCommandLineParser parser;
        addYchtdOptions(&parser);
        // QCommandLineParser takes the first entry as the program name, so this list carries no
        // options.
        QVERIFY(parser.parse({ QStringLiteral("ychtd") }));
        YchtdOptions options;
        QString error;
        QVERIFY(readYchtdOptions(parser, &options, &error));
        QCOMPARE(options.server.loginPort, 8080);
        QCOMPARE(options.server.chatPort, 8002);
        QCOMPARE(options.server.listenAddress, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(options.server.roomCapacity, 50);
        // Without --accounts the account set stays open; everyOption shows that giving a file
        // makes isOpen false.
        QVERIFY(options.server.accounts.isOpen());
        QCOMPARE(options.chatters.count, 0);
        QCOMPARE(options.chatters.maxReplies, 3);
        QCOMPARE(options.chatters.pmPaceMs, 0);
        QCOMPARE(options.server.loginTimeoutMs, 30000);
        QCOMPARE(options.server.packetTimeoutMs, 30000);
        QCOMPARE(options.server.idleTimeoutMs, 30 * 60 * 1000);
        QCOMPARE(options.server.maxPerAddress, 256);
        // Below the open-file limit, so that accepting never runs out of descriptors.
        QCOMPARE(options.server.maxConnections, ServerSettings::defaultMaxConnections());
        QVERIFY(options.server.maxConnections < ServerSettings::openFileLimit());
    }

    // Every option gets a non-default value in a single parse, so a value landing in the wrong
    // field, or a missing unit conversion, shows up as a mismatch below.
    void everyOption()
    {
        // Both files live in a temporary directory that is removed along with dir when the test
        // ends.
        QTemporaryDir dir;
        QFile accounts(dir.filePath(QStringLiteral("accounts")));
        QVERIFY(accounts.open(QIODevice::WriteOnly));
        // One user:password line is enough to turn the account set from open to closed.
        accounts.write("alice:pw\n");
        accounts.close();
        QFile phrases(dir.filePath(QStringLiteral("phrases")));
        QVERIFY(phrases.open(QIODevice::WriteOnly));
        // Two phrase lines, expected back as a two-entry list without the line breaks.
        phrases.write("one\ntwo\n");
        phrases.close();

        QCommandLineParser parser;
        addYchtdOptions(&parser);
        // --topic is given twice, once per room. A value is split at its first '=' only, so
        // Lounge=Tea = good gives the room Lounge the topic "Tea = good". A login port of 0 and an
        // idle timeout of 0 are accepted here, although badValues refuses zero for other limits.
        QVERIFY(parser.parse({ QStringLiteral("ychtd"), QStringLiteral("--listen"),
            QStringLiteral("::1"), QStringLiteral("--login-port"), QStringLiteral("0"),
            QStringLiteral("--chat-port"), QStringLiteral("9002"), QStringLiteral("--accounts"),
            accounts.fileName(), QStringLiteral("--room-capacity"), QStringLiteral("7"),
            QStringLiteral("--flood"), QStringLiteral("0"), QStringLiteral("--topic"),
            QStringLiteral("Lounge=Tea = good"), QStringLiteral("--topic"),
            QStringLiteral("Garden=Roses"), QStringLiteral("--token-lifetime"),
            QStringLiteral("60"), QStringLiteral("--chatters"), QStringLiteral("5"),
            QStringLiteral("--room"), QStringLiteral("Lounge"), QStringLiteral("--phrases"),
            phrases.fileName(), QStringLiteral("--pace-ms"), QStringLiteral("1"),
            QStringLiteral("--reply-ms"), QStringLiteral("0"), QStringLiteral("--max-replies"),
            QStringLiteral("5"), QStringLiteral("--pm-pace-ms"), QStringLiteral("250"),
            QStringLiteral("--max-connections"), QStringLiteral("100"),
            QStringLiteral("--max-per-address"), QStringLiteral("10"),
            QStringLiteral("--login-timeout"), QStringLiteral("5"),
            QStringLiteral("--packet-timeout"), QStringLiteral("2"),
            QStringLiteral("--idle-timeout"), QStringLiteral("0") }));
        YchtdOptions options;
        QString error;
        // QVERIFY2 prints the error text if reading fails, which names the option at fault.
        QVERIFY2(readYchtdOptions(parser, &options, &error), qPrintable(error));
        // The text ::1 is read as the IPv6 loopback address.
        QCOMPARE(options.server.listenAddress, QHostAddress(QHostAddress::LocalHostIPv6));
        QCOMPARE(options.server.loginPort, 0);
        QCOMPARE(options.server.chatPort, 9002);
        QVERIFY(!options.server.accounts.isOpen());
        QCOMPARE(options.server.roomCapacity, 7);
        QCOMPARE(options.server.floodLimit, 0);
        QCOMPARE(
            options.server.topics.value(QStringLiteral("Lounge")), QStringLiteral("Tea = good"));
        QCOMPARE(options.server.topics.value(QStringLiteral("Garden")), QStringLiteral("Roses"));
        // Options counted in seconds become milliseconds: a token lifetime of 60 gives 60000, as
        // the login and packet timeouts below turn 5 into 5000 and 2 into 2000. The options ending
        // in -ms are kept as given.
        QCOMPARE(options.server.tokenLifetimeMs, 60000);
        QCOMPARE(options.chatters.count, 5);
        QCOMPARE(options.chatters.room, QStringLiteral("Lounge"));
        QCOMPARE(options.chatters.phrases,
            (QStringList { QStringLiteral("one"), QStringLiteral("two") }));
        QCOMPARE(options.chatters.paceMs, 1);
        QCOMPARE(options.chatters.replyDelayMs, 0);
        QCOMPARE(options.chatters.maxReplies, 5);
        QCOMPARE(options.chatters.pmPaceMs, 250);
        QCOMPARE(options.server.maxConnections, 100);
        QCOMPARE(options.server.maxPerAddress, 10);
        QCOMPARE(options.server.loginTimeoutMs, 5000);
        QCOMPARE(options.server.packetTimeoutMs, 2000);
        QCOMPARE(options.server.idleTimeoutMs, 0);
    }

    // Each row holds only an option and its value; badValues puts the program name in front.
    // QCommandLineParser accepts every row, so each refusal has to come from readYchtdOptions. The
    // rows cover a port above 65535, a non-numeric port, an address given as a host name, zero or
    // negative limits, a topic without a room or with a tab, an empty chatter room, an account
    // path that does not exist and a stray positional argument.
    void badValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("port out of range")
            << QStringList { QStringLiteral("--chat-port"), QStringLiteral("70000") };
        QTest::newRow("port not a number")
            << QStringList { QStringLiteral("--login-port"), QStringLiteral("http") };
        QTest::newRow("address") << QStringList { QStringLiteral("--listen"),
            QStringLiteral("localhost") };
        QTest::newRow("zero capacity")
            << QStringList { QStringLiteral("--room-capacity"), QStringLiteral("0") };
        QTest::newRow("negative flood")
            << QStringList { QStringLiteral("--flood"), QStringLiteral("-1") };
        QTest::newRow("topic without room")
            << QStringList { QStringLiteral("--topic"), QStringLiteral("=text") };
        QTest::newRow("topic with a control byte")
            << QStringList { QStringLiteral("--topic"), QStringLiteral("Lounge=a\tb") };
        QTest::newRow("empty chatter room") << QStringList { QStringLiteral("--room"), QString() };
        QTest::newRow("zero pace")
            << QStringList { QStringLiteral("--pace-ms"), QStringLiteral("0") };
        QTest::newRow("negative max replies")
            << QStringList { QStringLiteral("--max-replies"), QStringLiteral("-1") };
        QTest::newRow("pm pace not a number")
            << QStringList { QStringLiteral("--pm-pace-ms"), QStringLiteral("often") };
        QTest::newRow("missing accounts")
            << QStringList { QStringLiteral("--accounts"), QStringLiteral("/nonexistent") };
        // A positional argument with no option before it; the parser takes it, but reading the
        // options must not.
        QTest::newRow("stray argument") << QStringList { QStringLiteral("8080") };
        QTest::newRow("no connections")
            << QStringList { QStringLiteral("--max-connections"), QStringLiteral("0") };
        QTest::newRow("per address not a number")
            << QStringList { QStringLiteral("--max-per-address"), QStringLiteral("many") };
        QTest::newRow("zero packet timeout")
            << QStringList { QStringLiteral("--packet-timeout"), QStringLiteral("0") };
        QTest::newRow("zero login timeout")
            << QStringList { QStringLiteral("--login-timeout"), QStringLiteral("0") };
        QTest::newRow("negative idle timeout")
            << QStringList { QStringLiteral("--idle-timeout"), QStringLiteral("-5") };
    }
    void badValues()
    {
        QFETCH(QStringList, arguments);
        QCommandLineParser parser;
        addYchtdOptions(&parser);
        // The parse itself must succeed, so that the failure checked next comes from
        // readYchtdOptions alone.
        QVERIFY(parser.parse(QStringList { QStringLiteral("ychtd") } + arguments));
        YchtdOptions options;
        QString error;
        QVERIFY(!readYchtdOptions(parser, &options, &error));
        // Every refusal must come with some text for the user.
        QVERIFY(!error.isEmpty());
    }

    // IPv6 addresses are put in brackets so that the colon before the port cannot be mistaken for
    // part of the address. For example, ::1 with port 8002 gives "chat [::1]:8002".
    void listenerLine_data()
    {
        QTest::addColumn<QHostAddress>("address");
        QTest::addColumn<QString>("line");
        QTest::newRow("IPv4") << QHostAddress(QHostAddress::LocalHost)
                              << QStringLiteral("chat 127.0.0.1:8002");
        QTest::newRow("IPv6") << QHostAddress(QHostAddress::LocalHostIPv6)
                              << QStringLiteral("chat [::1]:8002");
    }
    void listenerLine()
    {
        QFETCH(QHostAddress, address);
        QFETCH(QString, line);
        // The leading :: picks the free function listenerLine rather than this test slot of the
        // same name.
        QCOMPARE(::listenerLine(QStringLiteral("chat"), address, 8002), line);
        // What WSock reads from it.
        const Ycht::HostPort hp = Ycht::ParseHostPort(line.section(QLatin1Char(' '), 1), 1);
        // Everything after the first blank, brackets included, must parse back to the same address
        // and port.
        QCOMPARE(QHostAddress(hp.host), address);
        QCOMPARE(hp.port, 8002);
    }

    // The program prints where it listens; a client found it that way and chats with a chatter.
    void programPrintsItsListeners()
    {
        // Standard output and standard error are kept apart, so the log read at the end holds only
        // what went to standard error.
        QProcess ychtd;
        ychtd.setProcessChannelMode(QProcess::SeparateChannels);
        // Two chatters sit in the Lounge with no reply delay, so they answer as soon as someone
        // joins.
        const QStringList lines = startYchtd(ychtd, QStringLiteral(YCHTD_PATH),
            { QStringLiteral("--chatters"), QStringLiteral("2"), QStringLiteral("--room"),
                QStringLiteral("Lounge"), QStringLiteral("--reply-ms"), QStringLiteral("0") },
            20000);
        // One line per listener, login first and chat second, both on the IPv4 loopback that the
        // defaults listen on.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QLatin1String("login 127.0.0.1:")));
        QVERIFY(lines[1].startsWith(QLatin1String("chat 127.0.0.1:")));

        WSock alice;
        alice.setServer_Login(listenerAddress(lines[0]));
        alice.setServer_Chat(listenerAddress(lines[1]));
        // No --accounts is given, so the account set is open and alice gets in with any password;
        // "pw" only has to stay out of the log.
        alice.setLogin_Username(QStringLiteral("alice"));
        alice.setLogin_Password(QStringLiteral("pw"));
        QSignalSpy pms(&alice, &WSock::ReceivedPrivateMessage);
        QSignalSpy connected(&alice, &WSock::Connected);
        alice.ychtConnect();
        QVERIFY(connected.wait(20000));
        alice.ychtJoinRoom(QStringLiteral("Lounge"));
        // Once alice joins the room the two chatters are in, two private messages in all must
        // reach her.
        QTRY_COMPARE_WITH_TIMEOUT(pms.size(), 2, 20000);

        // The program is killed and waited for, so everything it wrote to standard error is there
        // to read next.
        ychtd.kill();
        ychtd.waitForFinished();
        const QByteArray log = ychtd.readAllStandardError();
        QVERIFY(log.contains("login of alice from 127.0.0.1:"));
        // The login is logged together with the peer address, but the password must not be. A line
        // ending in "pw" would show that it leaked.
        QVERIFY(!log.contains("pw\n"));
    }
};

QTEST_GUILESS_MAIN(tst_YchtdOptions)
#include "tst_ychtdoptions.moc"
