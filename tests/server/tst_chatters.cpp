#include "tests/support/serverfixture.h"

#include "server/chatters.h"

#include <QTemporaryDir>

namespace {

const QStringList Phrases { QStringLiteral("the kettle is on"), QStringLiteral("rain again here") };

ChatterSettings chatterSettings(int count)
{
    ChatterSettings s;
    s.count = count;
    s.room = QStringLiteral("Lounge");
    s.phrases = Phrases;
    s.paceMs = 24 * 3600 * 1000;
    s.replyDelayMs = 0;
    return s;
}

} // namespace

class tst_SimulatedChatters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<YchtServer>(testSettings());
        QString error;
        QVERIFY(m_server->listen(&error));
    }
    void cleanup() { m_server.reset(); }

    void chattersAreListedAndGreetNewcomers()
    {
        SimulatedChatters chatters(m_server.get(), chatterSettings(3));
        QCOMPARE(chatters.start(), 3);
        QCOMPARE(m_server->roomMembers(QStringLiteral("Lounge")), chatters.names());

        auto alice = loggedIn(*m_server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy entered(alice.get(), &WSock::UserEntered);
        QSignalSpy pms(alice.get(), &WSock::ReceivedPrivateMessage);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        QStringList listed;
        for (const QList<QVariant> &args : entered)
            listed.append(args.constFirst().toString());
        QCOMPARE(listed, chatters.names() + QStringList { QStringLiteral("alice") });

        QTRY_COMPARE(pms.size(), 3);
        QStringList greeters;
        for (const QList<QVariant> &args : pms) {
            greeters.append(args.at(0).toString());
            QCOMPARE(args.at(1).toString(), QStringLiteral("Hi alice, welcome to Lounge!"));
        }
        greeters.sort();
        QStringList names = chatters.names();
        names.sort();
        QCOMPARE(greeters, names);
    }

    void aPrivateMessageIsAnswered()
    {
        SimulatedChatters chatters(m_server.get(), chatterSettings(2));
        chatters.start();
        const QString chatter = chatters.names().constFirst();
        auto alice = loggedIn(*m_server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy pms(alice.get(), &WSock::ReceivedPrivateMessage);
        alice->ychtSendPrivateMessage(chatter, QStringLiteral("hello?"));
        QVERIFY(pms.wait(10000));
        QCOMPARE(pms.constFirst().at(0).toString(), chatter);
        QVERIFY(Phrases.contains(pms.constFirst().at(1).toString()));
        // Only the one spoken to answers.
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        QCOMPARE(pms.size(), 2);
    }

    void chattersSpeakIntoTheRoom()
    {
        ChatterSettings settings = chatterSettings(2);
        settings.paceMs = 5;
        SimulatedChatters chatters(m_server.get(), settings);
        chatters.start();
        auto alice = loggedIn(*m_server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy messages(alice.get(), &WSock::ReceivedMessage);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        QTRY_VERIFY(messages.size() >= 4);
        for (const QList<QVariant> &args : messages) {
            QVERIFY(chatters.names().contains(args.at(0).toString()));
            QVERIFY(Phrases.contains(args.at(1).toString()));
        }
    }

    void chatterNamesAreNotForLogin()
    {
        SimulatedChatters chatters(m_server.get(), chatterSettings(1));
        chatters.start();
        auto impostor = newClient(*m_server, chatters.names().constFirst().toUpper());
        QSignalSpy errors(impostor.get(), &WSock::Error);
        impostor->ychtConnect();
        QVERIFY(errors.wait(10000));
        QCOMPARE(errors.constFirst().constFirst().toString(), WSock::LoginFailedText);
    }

    void accountHoldersKeepTheirNames()
    {
        ServerSettings settings = testSettings();
        settings.accounts = Accounts::fromLines({ "amy_lee:pw" });
        YchtServer server(settings);
        SimulatedChatters chatters(&server, chatterSettings(1));
        QCOMPARE(chatters.start(), 1);
        QVERIFY(chatters.names().constFirst() != QLatin1String("amy_lee"));
    }

    void manyChattersHaveDistinctNames()
    {
        ChatterSettings settings = chatterSettings(40);
        SimulatedChatters chatters(m_server.get(), settings);
        QCOMPARE(chatters.start(), 40);
        const QStringList names = chatters.names();
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 40);
    }

    void chattersLeaveWhenStopped()
    {
        auto chatters = std::make_unique<SimulatedChatters>(m_server.get(), chatterSettings(2));
        chatters->start();
        auto alice = loggedIn(*m_server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy pms(alice.get(), &WSock::ReceivedPrivateMessage);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        QSignalSpy left(alice.get(), &WSock::UserLeft);
        chatters.reset();
        QTRY_COMPARE(left.size(), 2);
        QCOMPARE(m_server->roomMembers(QStringLiteral("Lounge")),
            QStringList { QStringLiteral("alice") });
    }

    void phraseFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("phrases.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello there\r\n\r\n  caf\xE9 time  \n");
        file.close();
        QStringList phrases;
        QString error;
        QVERIFY(SimulatedChatters::loadPhrases(path, &phrases, &error));
        QCOMPARE(phrases,
            (QStringList { QStringLiteral("hello there"), QStringLiteral("caf\u00E9 time") }));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\n\n");
        file.close();
        QVERIFY(!SimulatedChatters::loadPhrases(path, &phrases, &error));
        QVERIFY(!SimulatedChatters::loadPhrases(
            dir.filePath(QStringLiteral("missing")), &phrases, &error));
    }

private:
    std::unique_ptr<YchtServer> m_server;
};

QTEST_GUILESS_MAIN(tst_SimulatedChatters)
#include "tst_chatters.moc"
