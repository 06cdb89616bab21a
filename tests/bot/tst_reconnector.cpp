/*
 * Tests the bot's automatic reconnection against a local test server, which can be stopped and
 * restarted on the same ports, and against a scripted peer that sends chosen login replies. init
 * gives each test its own StoreAndData and cleanup drops it. A test builds a BotRig, usually turns
 * reconnection on with short pauses, and points the bot's socket at the servers. QSignalSpy then
 * records status lines, the Reconnector's waiting signal (the pause in ms) and the socket's
 * Connected, RoomJoined and Error signals.
 */
#include "botrig.h"
#include "tests/support/spystrings.h"

#include "bot/reconnector.h"
#include "tests/support/scriptedpeer.h"

#include <QTcpServer>

namespace {

using Settings = QMap<QString, QString>;

// A server on the ports given, or on free ones.
std::unique_ptr<YchtServer> serverOn(
    quint16 loginPort = 0, quint16 chatPort = 0, const Accounts &accounts = Accounts())
{
    // Ports of 0 let the server take free ones; the callers that restart a server pass the ports
    // of the one before.
    ServerSettings s = testSettings();
    s.loginPort = loginPort;
    s.chatPort = chatPort;
    s.accounts = accounts;
    return startServer(s);
}

Accounts onlyNatbot(const QByteArray &password)
{
    // Only natbot, with this password, can log in, so any other password is refused by the server.
    return Accounts::fromLines({ "natbot:" + password });
}

// A loopback port nothing listens on.
quint16 deadPort()
{
    // Binds a free loopback port only to learn its number; the probe closes when it goes out of
    // scope, so connects to that port find no listener. Returns 0 when no port could be had, which
    // the caller checks.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Reconnection on, with short pauses and a short wait for a login's answer.
void reconnectQuickly(BotController &bot, int baseMs = 50, int maxMs = 400)
{
    // Short pauses and a one-second answer timeout keep each failed attempt and each wait well
    // inside the tests' timeouts.
    bot.keeper()->setReconnect(true);
    bot.reconnector().setPauses(baseMs, maxMs);
    bot.YCht()->setAnswerTimeout(1000);
}

} // namespace

class tst_Reconnector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new store for each test, so settings written by one test don't carry into the next.
        m_store = std::make_unique<StoreAndData>();
        QVERIFY(m_store->isValid());
    }
    void cleanup() { m_store.reset(); }

    void waitingTexts_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("text");
        // The rows show the text in whole seconds: 7600 ms reads "8 s", and 50 ms reads "1 s"
        // rather than "0 s".
        QTest::newRow("2 s") << 2000 << "Reconnecting in 2 s";
        QTest::newRow("8 s drawn a little short") << 7600 << "Reconnecting in 8 s";
        QTest::newRow("5 minutes") << 300000 << "Reconnecting in 300 s";
        QTest::newRow("under a second shows 1 s") << 50 << "Reconnecting in 1 s";
    }
    void waitingTexts()
    {
        QFETCH(int, delayMs);
        QTEST(Reconnector::waitingText(delayMs), "text");
    }

    // Without the setting a drop is only reported, as it always was.
    void offByDefault()
    {
        auto server = serverOn();
        QVERIFY(server);
        BotRig rig;
        BotController &bot = rig.bot;
        rig.holdSendPM();
        QVERIFY(!bot.reconnector().isEnabled());
        QVERIFY(botJoined(bot, *server));
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        QSignalSpy connected(bot.YCht(), &WSock::Connected);
        // Destroying the server drops the bot's connection.
        server.reset();
        // Connected fires on the drop as well, so it marks the moment to check the status lines.
        QVERIFY(connected.wait(10000));
        QCOMPARE(spyStrings(lines), QStringList { "Disconnected" });
        QVERIFY(!bot.reconnector().isWaiting());
        QVERIFY(bot.BotRunning());
        // No further status line within 300 ms means no attempt is scheduled.
        QVERIFY(!lines.wait(300));
        QCOMPARE(bot.reconnector().attempts(), 0);
    }

    // The server goes and comes back on the same ports: the bot logs in again, is back in its
    // room in the mode it had, still running, and answers.
    void backInTheRoomAfterTheServerReturns_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("running");
        QTest::newRow("Conversation Mode") << int(BotController::ConversationMode) << true;
        QTest::newRow("Room Post Mode") << int(BotController::RoomPostMode) << true;
        QTest::newRow("stopped by the operator") << int(BotController::ConversationMode) << false;
    }
    void backInTheRoomAfterTheServerReturns()
    {
        QFETCH(int, mode);
        QFETCH(bool, running);
        auto server = serverOn();
        QVERIFY(server);
        // Kept so the server can be restarted on the same ports the bot still dials.
        const quint16 loginPort = server->loginPort();
        const quint16 chatPort = server->chatPort();

        BotRig rig;
        BotController &bot = rig.bot;
        rig.holdSendPM();
        reconnectQuickly(bot);
        // A known default response lets the last check recognise the bot's reply to amy.
        BotSettings settings = bot.keeper()->settings();
        settings.DefaultResponse = QStringLiteral("back again");
        bot.keeper()->applySettings(settings);
        bot.SelectMode(mode);
        bot.setCurrentRoom(QStringLiteral("Lounge"));
        QVERIFY(botJoined(bot, *server));
        QVERIFY(bot.BotRunning());
        // StartStop toggles the running bot to stopped, so this row checks that a reconnect keeps
        // the stopped state.
        if (!running)
            bot.StartStop();

        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        QSignalSpy waiting(&bot.reconnector(), &Reconnector::waiting);
        QSignalSpy joined(bot.YCht(), &WSock::RoomJoined);
        server.reset();
        // The first argument of waiting is the pause in ms, used below to build the expected
        // status text.
        QVERIFY(waiting.wait(10000));
        QCOMPARE(lines.mid(0, 2).size(), 2);
        QCOMPARE(spyStrings(lines).mid(0, 2),
            QStringList({ "Disconnected",
                Reconnector::waitingText(waiting.constFirst().constFirst().toInt()) }));

        // Same ports as before, so the bot's next attempt reaches the new server.
        server = serverOn(loginPort, chatPort);
        QVERIFY(server);
        QVERIFY(joined.wait(10000));
        QCOMPARE(joined.constFirst().constFirst().toString(), "Lounge");
        QCOMPARE(server->roomOf(QStringLiteral("natbot")), "Lounge");
        QVERIFY(spyStrings(lines).contains(Reconnector::AttemptText));
        QCOMPARE(bot.board()->statusLine(), "Join Successfull");
        QCOMPARE(int(bot.BotMode()), mode);
        QCOMPARE(bot.BotRunning(), running);
        QVERIFY(bot.reconnector().attempts() >= 1);
        // After a successful login the next pause is back at the base of 50 ms.
        QCOMPARE(bot.reconnector().nextPauseMs(), 50);
        QVERIFY(!bot.reconnector().isWaiting());

        // Only a running bot in Conversation Mode answers a private message; the other rows stop
        // at the checks above.
        if (mode == BotController::ConversationMode && running) {
            auto amy = loggedIn(*server, QStringLiteral("amy"));
            QVERIFY(amy);
            QSignalSpy answers(amy.get(), &WSock::ReceivedPrivateMessage);
            amy->ychtSendPrivateMessage(QStringLiteral("natbot"), QStringLiteral("are you there"));
            QVERIFY(answers.wait(10000));
            QCOMPARE(messagesOf(answers), QStringList { "natbot: back again" });
        }
    }

    // Started before the server: the first login gets no answer, a later attempt gets in, and
    // the first join starts the bot as a join by hand would.
    void firstLoginWaitsForTheServer()
    {
        // Two listeners reserve two distinct free ports and close at the end of the block, so the
        // bot's first login finds nothing there.
        quint16 loginPort = 0;
        quint16 chatPort = 0;
        {
            QTcpServer first;
            QTcpServer second;
            QVERIFY(first.listen(QHostAddress::LocalHost, 0));
            QVERIFY(second.listen(QHostAddress::LocalHost, 0));
            loginPort = first.serverPort();
            chatPort = second.serverPort();
        }
        BotRig rig;
        BotController &bot = rig.bot;
        rig.holdSendPM();
        reconnectQuickly(bot);
        // A 200 ms answer timeout makes the first login fail quickly.
        bot.YCht()->setAnswerTimeout(200);
        bot.YCht()->setServer_Login(hostPort(loginPort));
        bot.YCht()->setServer_Chat(hostPort(chatPort));
        QSignalSpy waiting(&bot.reconnector(), &Reconnector::waiting);
        QSignalSpy joined(bot.YCht(), &WSock::RoomJoined);
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
        QVERIFY(waiting.wait(10000));
        // Not running yet: no join has happened.
        QVERIFY(!bot.BotRunning());

        auto server = serverOn(loginPort, chatPort);
        QVERIFY(server);
        QVERIFY(joined.wait(10000));
        QVERIFY(bot.BotRunning());
        // The room the bot joins when no room was set by the test.
        QCOMPARE(server->roomOf(QStringLiteral("natbot")), "India:1");
    }

    // Logins that get no answer: the pause doubles up to the longest, each drawn within a
    // fifth of it either side, and the status line says how long.
    void pausesDoubleWithJitter()
    {
        BotRig rig;
        BotController &bot = rig.bot;
        // Pauses from 20 to 160 ms keep six waits well inside the 20 s timeout.
        reconnectQuickly(bot, 20, 160);
        bot.YCht()->setAnswerTimeout(50);
        const quint16 port = deadPort();
        QVERIFY(port != 0);
        bot.YCht()->setServer_Login(hostPort(port));
        bot.YCht()->setServer_Chat(hostPort(port));

        QSignalSpy waiting(&bot.reconnector(), &Reconnector::waiting);
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
        // Each pause doubles from 20 and stays at 160 once it reaches it.
        const QList<int> pauses { 20, 40, 80, 160, 160, 160 };
        QTRY_VERIFY_WITH_TIMEOUT(waiting.size() >= pauses.size(), 20000);
        bool drawn = false;
        for (int i = 0; i < pauses.size(); ++i) {
            const int delay = waiting.at(i).constFirst().toInt();
            // Within a fifth either side, plus 1 ms for rounding: for 80 the delay must lie in 63
            // to 97.
            QVERIFY2(delay >= pauses.at(i) * 0.8 - 1 && delay <= pauses.at(i) * 1.2 + 1,
                qPrintable(QStringLiteral("pause %1: %2 ms").arg(i).arg(delay)));
            // At least one delay must differ from its nominal pause, which shows the pause is
            // drawn and not fixed.
            drawn = drawn || delay != pauses.at(i);
            QVERIFY(spyStrings(lines).contains(Reconnector::waitingText(delay)));
        }
        QVERIFY(drawn);
        // The first wait follows the hand login, so six waits mean at least five attempts.
        QVERIFY(bot.reconnector().attempts() >= pauses.size() - 1);
        // A login that gets no answer counts as failed, never as refused.
        QVERIFY(!spyStrings(lines).contains(Reconnector::RefusedText));

        // A login by hand starts again from the shortest pause; turned off, nothing waits.
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
        QVERIFY(!bot.reconnector().isWaiting());
        QCOMPARE(bot.reconnector().nextPauseMs(), 20);
        // The hand login fails too, so a new wait begins; turning the setting off must then cancel
        // it.
        QVERIFY(waiting.wait(5000));
        bot.keeper()->setReconnect(false);
        QVERIFY(!bot.reconnector().isWaiting());
        const int attempts = bot.reconnector().attempts();
        // No wait within 400 ms and an unchanged count show that no attempt runs after the setting
        // is off.
        QVERIFY(!waiting.wait(400));
        QCOMPARE(bot.reconnector().attempts(), attempts);
    }

    // A login the server refuses is not tried again: the status line says so.
    void refusedLoginIsNotRetried_data()
    {
        QTest::addColumn<bool>("afterADrop");
        QTest::newRow("wrong password at the first login") << false;
        QTest::newRow("password no longer accepted after a drop") << true;
    }
    void refusedLoginIsNotRetried()
    {
        QFETCH(bool, afterADrop);
        // The server accepts only the password "secret".
        auto server = serverOn(0, 0, onlyNatbot("secret"));
        QVERIFY(server);
        BotRig rig;
        BotController &bot = rig.bot;
        rig.holdSendPM();
        reconnectQuickly(bot);
        bot.YCht()->setServer_Login(hostPort(server->loginPort()));
        bot.YCht()->setServer_Chat(hostPort(server->chatPort()));
        QSignalSpy errors(bot.YCht(), &WSock::Error);
        QSignalSpy waiting(&bot.reconnector(), &Reconnector::waiting);

        if (afterADrop) {
            QVERIFY(botJoined(bot, *server));
            const quint16 loginPort = server->loginPort();
            const quint16 chatPort = server->chatPort();
            server.reset();
            // The server comes back on the same ports but no longer accepts the bot's password.
            server = serverOn(loginPort, chatPort, onlyNatbot("changed"));
            QVERIFY(server);
        } else {
            bot.login(QStringLiteral("natbot"), QStringLiteral("wrong"));
        }
        // Polls, because the refusal arrives after an unknown number of event-loop turns.
        QTRY_VERIFY_WITH_TIMEOUT(bot.reconnector().refused(), 10000);
        QCOMPARE(spyStrings(errors).constLast(), WSock::LoginFailedText);
        QCOMPARE(bot.board()->statusLine(), Reconnector::RefusedText);
        QVERIFY(!bot.reconnector().isWaiting());
        const int attempts = bot.reconnector().attempts();
        // After a drop the refused login is the one reconnect attempt, following one wait; a
        // refused hand login makes no attempt and no wait.
        QCOMPARE(attempts, afterADrop ? 1 : 0);
        QCOMPARE(waiting.size(), afterADrop ? 1 : 0);

        // Nothing more: no further attempt, no further error.
        QVERIFY(!errors.wait(500));
        QCOMPARE(bot.reconnector().attempts(), attempts);
        // The refused bot is not left logged in on the server.
        QVERIFY(!server->isOnline(QStringLiteral("natbot")));
    }

    // One bad answer of the login server is a hiccup: the bot waits its pause and gets in on
    // the next attempt. Only a reply that came in full and turned the credentials down stops
    // the retries, at once, without a second request.
    void loginServerHiccupIsRetried_data()
    {
        // first lists the peer's replies to the first login request; an empty list means no reply.
        // The body "nope\n" is 5 bytes, matching its Content-Length. 503, 429, 500, a cut reply
        // and silence are retried. 401, 403 and a 200 without cookies are taken as refusals.
        QTest::addColumn<QList<QByteArray>>("first");
        QTest::addColumn<bool>("closeAfterReply");
        QTest::addColumn<bool>("retried");
        const QByteArray body = "Content-Length: 5\r\n\r\nnope\n";
        QTest::newRow("503 once") << QList<QByteArray> { "HTTP/1.1 503 Service Unavailable\r\n"
            + body } << true << true;
        QTest::newRow("429 once") << QList<QByteArray> { "HTTP/1.1 429 Too Many Requests\r\n"
            + body } << true << true;
        QTest::newRow("500 once") << QList<QByteArray> { "HTTP/1.1 500 Oops\r\n\r\n" } << true
                                  << true;
        QTest::newRow("reply cut short once")
            << QList<QByteArray> { "HTTP/1.1 200 OK\r\nSet-Cookie: Y=v=" } << true << true;
        // Nothing is sent and the connection stays open, so the 100 ms login reply timeout ends
        // the first request.
        QTest::newRow("no answer once") << QList<QByteArray>() << false << true;
        QTest::newRow("401") << QList<QByteArray> { "HTTP/1.1 401 Unauthorized\r\n" + body } << true
                             << false;
        QTest::newRow("403") << QList<QByteArray> { "HTTP/1.1 403 Forbidden\r\n" + body } << true
                             << false;
        QTest::newRow("success without cookies")
            << QList<QByteArray> { "HTTP/1.1 200 OK\r\n" + body } << true << false;
    }
    void loginServerHiccupIsRetried()
    {
        QFETCH(QList<QByteArray>, first);
        QFETCH(bool, closeAfterReply);
        QFETCH(bool, retried);
        ScriptedPeer peer;
        peer.nextReplies = { first };
        peer.closeAfterReply = closeAfterReply;
        BotRig rig;
        BotController &bot = rig.bot;
        rig.holdSendPM();
        reconnectQuickly(bot);
        // A 300 ms answer timeout and a 100 ms login reply timeout let the test finish quickly.
        bot.YCht()->setAnswerTimeout(300);
        bot.YCht()->setLoginReplyTimeout(100);
        bot.YCht()->setServer_Login(peer.loginServer());
        bot.YCht()->setServer_Chat(peer.chatServer());
        QSignalSpy errors(bot.YCht(), &WSock::Error);
        QSignalSpy waiting(&bot.reconnector(), &Reconnector::waiting);
        QSignalSpy connected(bot.YCht(), &WSock::Connected);
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
        // The first request's failure, whatever its kind, shows up as one Error.
        QVERIFY(errors.wait(5000));
        if (!retried) {
            QCOMPARE(spyStrings(errors), QStringList { WSock::LoginFailedText });
            QVERIFY(bot.reconnector().refused());
            QCOMPARE(bot.board()->statusLine(), Reconnector::RefusedText);
            QVERIFY(!bot.reconnector().isWaiting());
            QVERIFY(!connected.wait(500));
            // A refusal stops at once: one request and no attempts.
            QCOMPARE(peer.requests.size(), 1);
            QCOMPARE(bot.reconnector().attempts(), 0);
            return;
        }
        // The good reply answers the next request; the scripted peer closes after it.
        peer.closeAfterReply = true;
        QCOMPARE(waiting.size(), 1);
        QVERIFY(!bot.reconnector().refused());
        QVERIFY(connected.wait(5000));
        QCOMPARE(connected.constLast().constFirst().toBool(), true);
        // The failed first request and the retry that got in.
        QCOMPARE(peer.requests.size(), 2);
        QCOMPARE(bot.reconnector().attempts(), 1);
        // The hiccup's single error; the successful retry adds none.
        QCOMPARE(errors.size(), 1);
        QVERIFY(!spyStrings(errors).contains(WSock::LoginFailedText));
    }

    // The setting as stored, each way of giving it, and the settings dialog's save.
    void reconnectSetting_data()
    {
        // stored maps "Group/Key" to the value written to the store before start-up.
        QTest::addColumn<Settings>("stored");
        QTest::addColumn<int>("given"); // -1: not given
        QTest::addColumn<bool>("enabled");
        // clang-format off
        QTest::newRow("nothing stored") << Settings() << -1 << false;
        QTest::newRow("absent") << Settings { { "General/Speed", "5" } } << -1 << false;
        QTest::newRow("1") << Settings { { "General/Reconnect", "1" } } << -1 << true;
        QTest::newRow("0") << Settings { { "General/Reconnect", "0" } } << -1 << false;
        QTest::newRow("unreadable") << Settings { { "General/Reconnect", "maybe" } } << -1
                                    << false;
        QTest::newRow("given on over a stored 0")
            << Settings { { "General/Reconnect", "0" } } << 1 << true;
        QTest::newRow("given off over a stored 1")
            << Settings { { "General/Reconnect", "1" } } << 0 << false;
        // clang-format on
    }
    void reconnectSetting()
    {
        QFETCH(Settings, stored);
        QFETCH(int, given);
        // Written before startUp, which reads the stored setting.
        storeKeys(stored);
        BotRig rig;
        // A value given before startUp overrides whatever is stored, as the last two rows show.
        if (given >= 0)
            rig.bot.keeper()->setReconnect(given == 1);
        rig.bot.startUp();
        QTEST(rig.bot.reconnector().isEnabled(), "enabled");
    }

    void saveStoresAndApplies()
    {
        storeBuiltIn();
        BotRig rig;
        rig.bot.startUp();
        QVERIFY(!rig.bot.reconnector().isEnabled());
        // The built-in value of reconnect is off.
        BotSettings values = modSettings::builtIn();
        QCOMPARE(values.reconnect, false);
        values.reconnect = true;
        // Saving both writes "1" to the store and turns the reconnector on at once.
        rig.bot.keeper()->SaveSettings(values);
        QCOMPARE(modSettings::ReadSetting("General", "Reconnect"), "1");
        QVERIFY(rig.bot.reconnector().isEnabled());
        values.reconnect = false;
        rig.bot.keeper()->SaveSettings(values);
        QCOMPARE(modSettings::ReadSetting("General", "Reconnect"), "0");
        QVERIFY(!rig.bot.reconnector().isEnabled());

        // Given from outside, it stays for the run; the store takes the save for the next one.
        rig.bot.keeper()->setReconnect(true);
        rig.bot.keeper()->SaveSettings(values);
        // The store holds "0" from the save, yet the value given from outside stays in force for
        // this run.
        QCOMPARE(modSettings::ReadSetting("General", "Reconnect"), "0");
        QVERIFY(rig.bot.reconnector().isEnabled());
    }

private:
    // Owned per test: created in init, dropped in cleanup.
    std::unique_ptr<StoreAndData> m_store;
};

QTEST_GUILESS_MAIN(tst_Reconnector)
#include "tst_reconnector.moc"
