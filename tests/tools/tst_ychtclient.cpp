/*
 * Runs the command-line client built as YCHT_CLIENT against a ScriptedPeer and checks the
 * tab-separated lines it prints. Client passes the password through YCHT_PASSWORD, gathers
 * standard output into whole lines, and writes each command to standard input as one line. The
 * session test covers an error before connecting, login, two outgoing commands, three incoming
 * events, an unknown command and a normal quit. The second test shows that the end of input ends
 * the client.
 */
#include "tests/support/scriptedpeer.h"
#include "ycht/ychtcodec.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

class tst_YchtClient : public QObject
{
    Q_OBJECT
private:
    // Lines the client printed so far, read as they come.
    struct Client
    {
        QProcess process;
        QStringList lines;
        // Bytes after the last newline, held until the rest of their line arrives.
        QByteArray partial;

        void start(const ScriptedPeer &peer, const QString &password)
        {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The password reaches the client only through the environment; the session test
            // checks that no printed line contains it.
            env.insert(QStringLiteral("YCHT_PASSWORD"), password);
            process.setProcessEnvironment(env);
            QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
                partial += process.readAllStandardOutput();
                qsizetype eol;
                while ((eol = partial.indexOf('\n')) >= 0) {
                    lines.append(QString::fromUtf8(partial.left(eol)));
                    partial.remove(0, eol + 1);
                }
            });
            process.start(QStringLiteral(YCHT_CLIENT),
                { QStringLiteral("--login-server"), peer.loginServer(),
                    QStringLiteral("--chat-server"), peer.chatServer(), QStringLiteral("--user"),
                    QStringLiteral("natterly") });
        }
        void send(const QByteArray &line) { process.write(line + '\n'); }
    };

private Q_SLOTS:
    void session()
    {
        ScriptedPeer peer;
        Client client;
        client.start(peer, QStringLiteral("hunter2"));
        QVERIFY(client.process.waitForStarted());

        client.send("join India:1");
        // Before connecting, a command prints this error line and nothing else.
        QTRY_COMPARE(client.lines, QStringList { "Error\tWinsock control not connected." });

        client.send("connect");
        QTRY_COMPARE(client.lines.size(), 2);
        QCOMPARE(client.lines.last(), QStringLiteral("Connected\ttrue"));
        // The trailing space shows the passwd value ends right after the password.
        QVERIFY(peer.requests.first().contains("&passwd=hunter2 "));

        QSignalSpy seen(&peer, &ScriptedPeer::packetSeen);
        client.send("join India:1");
        client.send("tell bob hello there");
        // packets[0] is the login packet, recorded before the spy existed, so only the two
        // commands are counted.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(peer.packets[1].payload, QByteArray("join India:1"));
        QCOMPARE(peer.packets[2].payload, QByteArray("tell bob hello there"));

        const QByteArray S = Ycht::FieldSeparator;
        peer.sendChat(Ycht::BuildPacket(17, "India:1" + S + "Welcome" + S + S + S + "natterly"));
        // A tab and a \x01 in the text come out escaped as \t and \x01, so each event stays on one
        // line.
        peer.sendChat(Ycht::BuildPacket(69, "bob" + S + "natterly" + S + "caf\xE9\tline\x01"));
        QTRY_COMPARE(client.lines.size(), 5);
        // The room event gives two lines: RoomJoined with room and welcome text, then UserEntered
        // with the name from its fifth field.
        QCOMPARE(client.lines.mid(2),
            (QStringList { "RoomJoined\tIndia:1\tWelcome", "UserEntered\tnatterly",
                QString::fromUtf8("ReceivedPrivateMessage\tbob\tcaf\u00E9\\tline\\x01") }));

        client.send("dance");
        QTRY_COMPARE(client.lines.size(), 6);
        // An unknown command is answered by a line starting with '?'.
        QVERIFY(client.lines.last().startsWith(QLatin1Char('?')));

        client.send("quit");
        QVERIFY(client.process.waitForFinished(5000));
        QCOMPARE(client.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.process.exitCode(), 0);
        for (const QString &line : std::as_const(client.lines))
            QVERIFY(!line.contains(QLatin1String("hunter2")));
    }

    void endOfInputQuits()
    {
        ScriptedPeer peer;
        Client client;
        client.start(peer, QString());
        QVERIFY(client.process.waitForStarted());
        // Written without a newline, then input closes; the client still runs this last command
        // and exits with 0.
        client.process.write("ping");
        client.process.closeWriteChannel();
        QVERIFY(client.process.waitForFinished(5000));
        QCOMPARE(client.process.exitCode(), 0);
        QCOMPARE(client.lines, QStringList { "Error\tWinsock control not connected." });
    }
};

QTEST_GUILESS_MAIN(tst_YchtClient)
#include "tst_ychtclient.moc"
