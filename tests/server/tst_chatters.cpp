/*
 * Drives SimulatedChatters, chatters that sit in a room of a test server, and checks what real
 * members see over the wire. Each test gets a fresh server from startServer in init, and cleanup
 * destroys it, so no chatter or login carries over. Tests start from chatterSettings and lower
 * paceMs or set pmPaceMs and maxReplies to bring in room talk, questions and reply bounds.
 * setClock replaces the chatters' time so a conversation's gap can be stepped by hand. Messages
 * are checked through signal spies on logged-in WSock clients, and fromChatters keeps only those
 * sent by chatters.
 */
#include "tests/support/serverfixture.h"
#include "tests/support/spystrings.h"

#include "server/chatters.h"

#include <QTemporaryDir>

namespace {

// Every answer and room line a chatter sends must come from this list, which the tests check with
// contains.
const QStringList Phrases { QStringLiteral("the kettle is on"), QStringLiteral("rain again here") };

// Room talk is paced at one day, so chatters stay quiet in the room unless a test lowers paceMs. A
// zero reply delay lets answers arrive within the tests' short waits.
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

// A member that answers every private message from another at once, as a bot does.
void answerEveryPrivateMessage(WSock *client, const QString &self)
{
    // The client is also the context object, so the connection ends with the client. Messages sent
    // by the member itself are skipped so that it never answers itself.
    QObject::connect(client, &WSock::ReceivedPrivateMessage, client,
        [client, self](const QString &user, const QString &) {
            if (user != self)
                client->ychtSendPrivateMessage(user, QStringLiteral("tell me more"));
        });
}

// The private messages from chatters among those the spy saw.
QList<QList<QVariant>> fromChatters(const QSignalSpy &spy, const SimulatedChatters &chatters)
{
    QList<QList<QVariant>> seen;
    // The sender is the first signal argument. Filtering on it drops the member's own messages and
    // those of other users.
    for (const QList<QVariant> &args : spy) {
        if (chatters.isChatter(args.at(0).toString()))
            seen.append(args);
    }
    return seen;
}

} // namespace

class tst_SimulatedChatters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new server for every test. If the server could not start, QVERIFY here fails the test
        // before its body runs.
        m_server = startServer();
        QVERIFY(m_server);
    }
    void cleanup() { m_server.reset(); }

    void chattersAreListedAndGreetNewcomers()
    {
        SimulatedChatters chatters(m_server.get(), chatterSettings(3));
        // start() returns how many chatters came online. They are the room's members in the order
        // names() lists them.
        QCOMPARE(chatters.start(), 3);
        QCOMPARE(m_server->roomMembers(QStringLiteral("Lounge")), chatters.names());

        auto alice = loggedIn(*m_server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy entered(alice.get(), &WSock::UserEntered);
        QSignalSpy pms(alice.get(), &WSock::ReceivedPrivateMessage);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        // The join reports the members already in the room first and the newcomer last.
        QCOMPARE(spyStrings(entered), chatters.names() + QStringList { QStringLiteral("alice") });

        // One greeting comes from each of the three chatters. They may arrive in any order, so the
        // sender names are sorted before comparing.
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
        // The first private message alice gets must be the addressed chatter's answer, drawn from
        // the phrases.
        QCOMPARE(pms.constFirst().at(0).toString(), chatter);
        QVERIFY(Phrases.contains(pms.constFirst().at(1).toString()));
        // Only the one spoken to answers.
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        // The count is read after the round trip to the server, so an answer from the second
        // chatter that was on its way would be counted.
        QCOMPARE(pms.size(), 2);
    }

    // A bot answers every private message; a chatter stops after a few in one conversation,
    // and talks again in the next one.
    void repliesToOneUserAreBoundedPerConversation()
    {
        ChatterSettings settings = chatterSettings(1);
        settings.maxReplies = 3;
        qint64 now = 0;
        SimulatedChatters chatters(m_server.get(), settings);
        // The chatters read the time through this lambda, so the test moves their clock by
        // changing now.
        chatters.setClock([&now] { return now; });
        chatters.start();
        const QString chatter = chatters.names().constFirst();
        auto bot = loggedIn(*m_server, QStringLiteral("bot"));
        QVERIFY(bot);
        answerEveryPrivateMessage(bot.get(), QStringLiteral("bot"));
        QSignalSpy pms(bot.get(), &WSock::ReceivedPrivateMessage);

        bot->ychtSendPrivateMessage(chatter, QStringLiteral("hello?"));
        // With maxReplies 3, "hello?" draws reply 1 and each bot answer draws another. The bot's
        // answer to reply 3 draws nothing.
        QTRY_COMPARE(fromChatters(pms, chatters).size(), 3);
        // The bot has answered the third one; no fourth comes.
        QVERIFY(roundTrip(bot.get(), QStringLiteral("bot")));
        QVERIFY(roundTrip(bot.get(), QStringLiteral("bot")));
        QCOMPARE(fromChatters(pms, chatters).size(), 3);

        // Each private message from the bot keeps the conversation going.
        now += ChatterSettings::ConversationGapMs - 1;
        // now is one less than ConversationGapMs after the last exchange at 0. So this message
        // still belongs to the same conversation and draws no reply, and the count stays 3.
        bot->ychtSendPrivateMessage(chatter, QStringLiteral("still there?"));
        QVERIFY(roundTrip(bot.get(), QStringLiteral("bot")));
        QVERIFY(roundTrip(bot.get(), QStringLiteral("bot")));
        QCOMPARE(fromChatters(pms, chatters).size(), 3);

        // Two minutes of silence end it; the next private message opens a new one.
        now += ChatterSettings::ConversationGapMs;
        // The gap since "still there?" is now exactly ConversationGapMs, which already counts as a
        // new conversation. So three more replies follow, for six in all.
        bot->ychtSendPrivateMessage(chatter, QStringLiteral("back again"));
        QTRY_COMPARE(fromChatters(pms, chatters).size(), 6);
        QVERIFY(roundTrip(bot.get(), QStringLiteral("bot")));
        QVERIFY(roundTrip(bot.get(), QStringLiteral("bot")));
        QCOMPARE(fromChatters(pms, chatters).size(), 6);
        // Every reply in both conversations must be one of the phrases.
        for (const QList<QVariant> &args : fromChatters(pms, chatters))
            QVERIFY(Phrases.contains(args.at(1).toString()));
    }

    void chattersAskMembersWithAPmPace()
    {
        ChatterSettings settings = chatterSettings(2);
        settings.maxReplies = 3;
        // Questions come every 5 ms on a clock stuck at 0, so no conversation with alice ever
        // lapses.
        settings.pmPaceMs = 5;
        SimulatedChatters chatters(m_server.get(), settings);
        chatters.setClock([] { return 0; });
        chatters.start();
        auto alice = loggedIn(*m_server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy pms(alice.get(), &WSock::ReceivedPrivateMessage);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));

        // A greeting and two questions from each chatter, and no more: the questions count
        // toward the same bound as the answers.
        QTRY_COMPARE(fromChatters(pms, chatters).size(), 6);
        const QString greeting = QStringLiteral("Hi alice, welcome to Lounge!");
        QHash<QString, int> questionsFrom;
        for (const QList<QVariant> &args : fromChatters(pms, chatters)) {
            const QString text = args.at(1).toString();
            if (text != greeting) {
                // Any private message other than the greeting must be one of the default
                // questions. The text is shown if it is not.
                QVERIFY2(SimulatedChatters::defaultQuestions().contains(text), qPrintable(text));
                ++questionsFrom[args.at(0).toString()];
            }
        }
        // Both chatters asked, each twice: the greeting plus two questions fills maxReplies 3.
        QCOMPARE(questionsFrom.size(), 2);
        QCOMPARE(questionsFrom.value(chatters.names().at(0)), 2);
        QCOMPARE(questionsFrom.value(chatters.names().at(1)), 2);
        // After two round trips the count is still six, so no third question came from either
        // chatter.
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        QCOMPARE(fromChatters(pms, chatters).size(), 6);
    }

    // A member who answers everything (a bot) is asked again and again at the question pace,
    // on a clock that never lets a conversation lapse, and each exchange stays bounded.
    void aMemberWhoAnswersIsAskedAgainAtThePace()
    {
        ChatterSettings settings = chatterSettings(1);
        settings.maxReplies = 3;
        // Questions come every 20 ms, and the clock stays at 0 for the whole run.
        settings.pmPaceMs = 20;
        SimulatedChatters chatters(m_server.get(), settings);
        chatters.setClock([] { return 0; });
        chatters.start();
        auto bot = loggedIn(*m_server, QStringLiteral("bot"));
        QVERIFY(bot);
        QSignalSpy pms(bot.get(), &WSock::ReceivedPrivateMessage);
        QVERIFY(joined(bot.get(), QStringLiteral("Lounge")));
        // From the greeting on, the bot answers; the greeting (and what came before the bot
        // began answering) gets one answer here.
        QTRY_VERIFY(!fromChatters(pms, chatters).isEmpty());
        answerEveryPrivateMessage(bot.get(), QStringLiteral("bot"));
        const QString chatter = chatters.names().constFirst();
        bot->ychtSendPrivateMessage(chatter, QStringLiteral("tell me more"));

        // Fifteen messages from chatters, at most three per exchange, need at least five
        // exchanges. Only one of those opens with the greeting, which is where questions >= 4
        // comes from.
        QTRY_VERIFY_WITH_TIMEOUT(fromChatters(pms, chatters).size() >= 15, 20000);
        // Each exchange opens with the greeting or a question and holds at most maxReplies
        // private messages: so at most two answers a question (or the greeting).
        int questions = 0;
        int answers = 0;
        for (const QList<QVariant> &args : fromChatters(pms, chatters)) {
            const QString text = args.at(1).toString();
            if (SimulatedChatters::defaultQuestions().contains(text))
                ++questions;
            else if (Phrases.contains(text))
                ++answers;
        }
        // Each exchange allows two answers; the +1 is the exchange opened by the greeting.
        QVERIFY2(answers <= 2 * (questions + 1),
            qPrintable(QStringLiteral("%1 answers, %2 questions").arg(answers).arg(questions)));
        QVERIFY(questions >= 4);
    }

    void noQuestionsWithoutAPmPace()
    {
        ChatterSettings settings = chatterSettings(2);
        // Room lines come every 5 ms, but pmPaceMs is not set, which leaves questions off.
        settings.paceMs = 5;
        SimulatedChatters chatters(m_server.get(), settings);
        chatters.start();
        auto alice = loggedIn(*m_server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy pms(alice.get(), &WSock::ReceivedPrivateMessage);
        QSignalSpy messages(alice.get(), &WSock::ReceivedMessage);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        // Many room lines later, the greetings are still all that came by private message.
        QTRY_VERIFY(messages.size() >= 20);
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        // Only the two greetings came, one per chatter.
        QCOMPARE(fromChatters(pms, chatters).size(), 2);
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
        // Alice never speaks, so every room line she gets must be a chatter saying a phrase.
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
        // Login under the chatter's name in upper case must fail, so the match ignores letter
        // case.
        auto impostor = newClient(*m_server, chatters.names().constFirst().toUpper());
        QSignalSpy errors(impostor.get(), &WSock::Error);
        impostor->ychtConnect();
        QVERIFY(errors.wait(10000));
        QCOMPARE(errors.constFirst().constFirst().toString(), WSock::LoginFailedText);
    }

    void accountHoldersKeepTheirNames()
    {
        // This test uses its own server with one account line, so that amy_lee is a name held by
        // an account.
        ServerSettings settings = testSettings();
        settings.accounts = Accounts::fromLines({ "amy_lee:pw" });
        YchtServer server(settings);
        SimulatedChatters chatters(&server, chatterSettings(1));
        QCOMPARE(chatters.start(), 1);
        // The one chatter must have taken a name other than the account's.
        QVERIFY(chatters.names().constFirst() != QLatin1String("amy_lee"));
    }

    void manyChattersHaveDistinctNames()
    {
        ChatterSettings settings = chatterSettings(40);
        SimulatedChatters chatters(m_server.get(), settings);
        QCOMPARE(chatters.start(), 40);
        const QStringList names = chatters.names();
        // Forty names give forty entries once put in a set, so no name repeats.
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
        // Destroying the SimulatedChatters is what stops them. Alice then sees both leave and is
        // alone in the room.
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
        // The file has CRLF, a blank line and a phrase padded with blanks. Blank lines are skipped
        // and ends trimmed, and the file's non-ASCII byte must come back as the one character in
        // the expected phrase.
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
        // A file of blank lines only yields no phrases and fails, and so does a missing file.
        QVERIFY(!SimulatedChatters::loadPhrases(path, &phrases, &error));
        QVERIFY(!SimulatedChatters::loadPhrases(
            dir.filePath(QStringLiteral("missing")), &phrases, &error));
    }

private:
    // Set in init and reset in cleanup, so each test has its own server.
    std::unique_ptr<YchtServer> m_server;
};

QTEST_GUILESS_MAIN(tst_SimulatedChatters)
#include "tst_chatters.moc"
