/*
 * Tests the chat server in-process. Each test starts a YchtServer with testSettings() or a changed
 * copy of it. It then logs in WSock clients or byte-level RawClient connections and checks what
 * they receive, along with the server's own view: isOnline, roomMembers, roomOf, connectionCount
 * and the byte and descriptor counters. The helpers in the anonymous namespace build the usual
 * starting states and return an empty struct or null if any step fails, so a test only has to
 * check the result for success. Tests that inspect the log connect to logLine before acting, so
 * that the lines caused by the action are caught. LoudMember and Probe reach the server without a
 * chat client: one is a member added straight to the world, the other a bare TCP connection from a
 * chosen loopback address.
 */
#include "tests/support/serverfixture.h"
#include "tests/support/spystrings.h"

#include "server/httplogin.h"

#include <QTimer>

using namespace ServerWire;
using namespace Ycht;

namespace {

// A server with alice and bobby logged in.
struct AliceAndBobby
{
    // All three are owned here. A default-built struct, whose server is null, stands for a setup
    // that failed.
    std::unique_ptr<YchtServer> server;
    std::unique_ptr<WSock> alice;
    std::unique_ptr<WSock> bobby;
};

// Starts the server, then logs in alice and then bobby. If any step fails, the whole result is
// empty, so callers only need to test the server.
AliceAndBobby twoOnline(const ServerSettings &settings = testSettings())
{
    AliceAndBobby two;
    two.server = startServer(settings);
    if (!two.server)
        return {};
    two.alice = loggedIn(*two.server, QStringLiteral("alice"));
    two.bobby = loggedIn(*two.server, QStringLiteral("bobby"));
    // A partly built result is thrown away as well: returning {} destroys the server and any
    // client that was already logged in.
    if (!two.alice || !two.bobby)
        return {};
    return two;
}

// The same, with both in the Lounge.
AliceAndBobby twoInLounge(const ServerSettings &settings = testSettings())
{
    AliceAndBobby two = twoOnline(settings);
    // alice joins first, so bobby's join finds her already in the room.
    if (!two.server || !joined(two.alice.get(), QStringLiteral("Lounge"))
        || !joined(two.bobby.get(), QStringLiteral("Lounge")))
        return {};
    return two;
}

// A server with alice, bobby and carol logged in.
struct ThreeOnline
{
    std::unique_ptr<YchtServer> server;
    std::unique_ptr<WSock> alice;
    std::unique_ptr<WSock> bobby;
    std::unique_ptr<WSock> carol;
};

// Builds on twoOnline and adds carol. The members are moved into the wider struct in declaration
// order, which is the order of the structured bindings the tests use.
ThreeOnline threeOnline(const ServerSettings &settings = testSettings())
{
    AliceAndBobby two = twoOnline(settings);
    if (!two.server)
        return {};
    auto carol = loggedIn(*two.server, QStringLiteral("carol"));
    if (!carol)
        return {};
    return { std::move(two.server), std::move(two.alice), std::move(two.bobby), std::move(carol) };
}

// The same, with alice and bobby in the Lounge and carol in the Garden.
ThreeOnline twoInLoungeOneInGarden(const ServerSettings &settings = testSettings())
{
    // carol is put in a different room so that she can serve as the member who must not hear the
    // Lounge's traffic.
    ThreeOnline three = threeOnline(settings);
    if (!three.server || !joined(three.alice.get(), QStringLiteral("Lounge"))
        || !joined(three.bobby.get(), QStringLiteral("Lounge"))
        || !joined(three.carol.get(), QStringLiteral("Garden")))
        return {};
    return three;
}

// A client driven byte by byte, logged in and in the room, or nothing.
std::unique_ptr<RawClient> rawInRoom(
    const YchtServer &server, const QByteArray &user, const QByteArray &room)
{
    // One packet coming back after the join command counts as the join being answered; if nothing
    // comes within the wait, the result is null.
    auto raw = rawLoggedIn(server, user);
    if (!raw)
        return nullptr;
    raw->send(TypeCommand, "join " + room);
    if (!raw->waitPackets(1))
        return nullptr;
    return raw;
}

// Byte strings with NULs in them, whole.
template<qsizetype N> QByteArray bytesOf(const char (&s)[N])
{
    // N counts the literal's closing NUL, so N - 1 bytes are kept, embedded NULs included; a
    // QByteArray built from a const char* would stop at the first NUL. For example, "a\x00b" has N
    // = 4 and gives the three bytes a, NUL, b.
    return QByteArray(s, N - 1);
}

// A member inside the server that says a lot and hears nothing.
class LoudMember : public ChatWorld::Member
{
protected:
    // Every delivery is dropped, so the test can drive this member through world().submit without
    // any connection behind it.
    void deliver(const QByteArray &) override { }
};

// A plain connection from a chosen loopback address (any of 127.0.0.0/8 is this host).
class Probe : public QObject
{
public:
    Probe(const QHostAddress &from, quint16 port)
    {
        // The flags only ever go from false to true. A connection the server accepts and later
        // closes ends with both set; one that never connects ends with only closed set.
        connect(&socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::ConnectedState)
                connected = true;
            else if (s == QAbstractSocket::UnconnectedState)
                closed = true;
        });
        // Port 0 lets the system choose the local port.
        socket.bind(from, 0);
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    QTcpSocket socket;
    bool connected = false;
    bool closed = false;
};

// Counts the entries whose closed flag is set. It works for any type with a bool member named
// closed, such as Probe and RawClient.
template<typename T> int closedCount(const std::vector<std::unique_ptr<T>> &clients)
{
    return int(std::count_if(
        clients.cbegin(), clients.cend(), [](const std::unique_ptr<T> &c) { return c->closed; }));
}

} // namespace

class tst_YchtServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A true argument to Connected marks success; the refusal tests see false or no Connected at
    // all.
    void loginIsAccepted()
    {
        auto server = startServer();
        QVERIFY(server);
        auto alice = newClient(*server, QStringLiteral("alice"));
        QSignalSpy connected(alice.get(), &WSock::Connected);
        QSignalSpy errors(alice.get(), &WSock::Error);
        alice->ychtConnect();
        QVERIFY(connected.wait(10000));
        QCOMPARE(connected.constFirst().constFirst().toBool(), true);
        QVERIFY(errors.isEmpty());
        QVERIFY(server->isOnline(QStringLiteral("alice")));
    }

    // The accounts listed below include "al ice", so the row with a blank is refused because of
    // the name itself, not because the account is unknown. The empty password row uses a real
    // user, and the one-letter name checks the minimum name length.
    void refusedLoginGivesTheFailureText_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << QStringLiteral("alice") << QStringLiteral("guess");
        QTest::newRow("unknown user") << QStringLiteral("mallory") << QStringLiteral("secret");
        QTest::newRow("empty password") << QStringLiteral("alice") << QString();
        QTest::newRow("name too short") << QStringLiteral("a") << QStringLiteral("secret");
        QTest::newRow("name with a blank") << QStringLiteral("al ice") << QStringLiteral("secret");
    }
    void refusedLoginGivesTheFailureText()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        ServerSettings settings = testSettings();
        settings.accounts = Accounts::fromLines({ "alice:secret", "al ice:secret" });
        auto server = startServer(settings);
        QVERIFY(server);
        auto client = newClient(*server, user, password);
        QSignalSpy errors(client.get(), &WSock::Error);
        QSignalSpy connected(client.get(), &WSock::Connected);
        client->ychtConnect();
        // A refusal arrives as an Error signal carrying the client's fixed failure text, and
        // Connected never fires.
        QVERIFY(errors.wait(10000));
        QCOMPARE(errors.constFirst().constFirst().toString(), WSock::LoginFailedText);
        QVERIFY(connected.isEmpty());
        QVERIFY(!server->isOnline(user));
    }

    // The account is written as Alice and the login uses alice, so account names are matched
    // regardless of letter case.
    void accountNamesIgnoreCase()
    {
        ServerSettings settings = testSettings();
        settings.accounts = Accounts::fromLines({ "Alice:secret" });
        auto server = startServer(settings);
        QVERIFY(server);
        QVERIFY(loggedIn(*server, QStringLiteral("alice")));
    }

    void joinsListUsersBothWays()
    {
        ServerSettings settings = testSettings();
        // The topic is stored under "lounge" while the room is joined as "Lounge", so topic lookup
        // also ignores letter case.
        settings.topics.insert(QStringLiteral("lounge"), QStringLiteral("Tea and talk"));
        auto [server, alice, bobby] = twoOnline(settings);
        QVERIFY(server);

        QSignalSpy aliceJoined(alice.get(), &WSock::RoomJoined);
        QSignalSpy aliceEntered(alice.get(), &WSock::UserEntered);
        alice->ychtJoinRoom(QStringLiteral("Lounge"));
        QVERIFY(aliceJoined.wait(10000));
        // RoomJoined carries the room name first and then its topic.
        QCOMPARE(aliceJoined.constFirst(),
            (QList<QVariant> { QStringLiteral("Lounge"), QStringLiteral("Tea and talk") }));
        // The user list a joiner receives includes the joiner itself.
        QCOMPARE(spyStrings(aliceEntered), QStringList { QStringLiteral("alice") });

        QSignalSpy bobbyJoined(bobby.get(), &WSock::RoomJoined);
        QSignalSpy bobbyEntered(bobby.get(), &WSock::UserEntered);
        bobby->ychtJoinRoom(QStringLiteral("Lounge"));
        QVERIFY(bobbyJoined.wait(10000));
        QCOMPARE(bobbyJoined.constFirst().at(1).toString(), QStringLiteral("Tea and talk"));
        // bobby's list names the earlier member first and himself last.
        QCOMPARE(spyStrings(bobbyEntered),
            (QStringList { QStringLiteral("alice"), QStringLiteral("bobby") }));

        // The others see the newcomer alone, without a join of their own.
        QTRY_COMPARE(aliceEntered.size(), 2);
        QCOMPARE(aliceEntered.at(1).constFirst().toString(), QStringLiteral("bobby"));
        QCOMPARE(aliceJoined.size(), 1);
        QCOMPARE(alice->JoinedRoom(), QStringLiteral("Lounge"));
        // roomMembers is asked with the lower-case name and still finds the room.
        QCOMPARE(server->roomMembers(QStringLiteral("lounge")),
            (QStringList { QStringLiteral("alice"), QStringLiteral("bobby") }));
    }

    // "Malice" contains "al" in its letters. Her join must reach al as another user entering, not
    // be taken for al's own join again.
    void aNameHoldingOursIsNotOurJoin()
    {
        auto server = startServer();
        QVERIFY(server);
        auto al = loggedIn(*server, QStringLiteral("al"));
        auto malice = loggedIn(*server, QStringLiteral("Malice"));
        QVERIFY(al && malice);
        QVERIFY(joined(al.get(), QStringLiteral("Hall")));

        QSignalSpy alJoined(al.get(), &WSock::RoomJoined);
        QSignalSpy alEntered(al.get(), &WSock::UserEntered);
        QVERIFY(joined(malice.get(), QStringLiteral("Hall")));
        // The entry may have come in while the join was awaited.
        QTRY_VERIFY_WITH_TIMEOUT(!alEntered.isEmpty(), 10000);
        QCOMPARE(spyStrings(alEntered), QStringList { QStringLiteral("Malice") });
        // The round trip is used as a fence here: a RoomJoined sent to al before it would have
        // arrived by now, so the count of zero is final.
        QVERIFY(roundTrip(al.get(), QStringLiteral("al")));
        QCOMPARE(alJoined.size(), 0);
        QCOMPARE(al->JoinedRoom(), QStringLiteral("Hall"));
    }

    // alice creates the room as "Lounge"; bobby then asks for "LOUNGE" and must land in the same
    // room.
    void roomsAreFoundInAnyLetterCase()
    {
        auto [server, alice, bobby] = twoOnline();
        QVERIFY(server);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        QSignalSpy joinedSpy(bobby.get(), &WSock::RoomJoined);
        bobby->ychtJoinRoom(QStringLiteral("LOUNGE"));
        QVERIFY(joinedSpy.wait(10000));
        // The room keeps the name it was created with.
        QCOMPARE(joinedSpy.constFirst().constFirst().toString(), QStringLiteral("Lounge"));
    }

    void roomTextReachesEveryMember_data()
    {
        QTest::addColumn<bool>("emote");
        QTest::newRow("message") << false;
        QTest::newRow("emote") << true;
    }
    // Runs once for a plain message and once for an emote. The text includes é and the euro sign
    // to check that non-ASCII text arrives unchanged. The sender hears its own text as well, while
    // carol in the Garden must not.
    void roomTextReachesEveryMember()
    {
        QFETCH(bool, emote);
        auto [server, alice, bobby, carol] = twoInLoungeOneInGarden();
        QVERIFY(server);

        const auto signal = emote ? &WSock::ReceivedEmote : &WSock::ReceivedMessage;
        QSignalSpy toAlice(alice.get(), signal);
        QSignalSpy toBobby(bobby.get(), signal);
        QSignalSpy toCarol(carol.get(), signal);
        const QString text = QStringLiteral("caf\u00E9 \u20AC5");
        if (emote)
            alice->ychtSendEmote(text);
        else
            alice->ychtSendMessage(text);
        const QList<QVariant> expected { QStringLiteral("alice"), text };
        QVERIFY(toBobby.wait(10000));
        QCOMPARE(toBobby.constFirst(), expected);
        // alice's own copy may arrive after bobby's, so it is awaited with QTRY rather than
        // checked at once.
        QTRY_COMPARE(toAlice.size(), 1);
        QCOMPARE(toAlice.constFirst(), expected);
        // The round trip on carol has to finish before her spy is checked, so that a stray message
        // would already have arrived.
        QVERIFY(roundTrip(carol.get(), QStringLiteral("carol")));
        QVERIFY(toCarol.isEmpty());
    }

    // A room message payload is the room name, the 0x01 separator and then the text. Naming a room
    // the sender is not in gets the message dropped, both before bobby has joined any room and
    // after he has joined a different one.
    void roomTextOnlyIntoTheSendersRoom()
    {
        auto server = startServer();
        QVERIFY(server);
        auto alice = loggedIn(*server, QStringLiteral("alice"));
        auto raw = rawLoggedIn(*server, "bobby");
        QVERIFY(alice && raw);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        QSignalSpy messages(alice.get(), &WSock::ReceivedMessage);
        // bobby is in no room, and then in another one.
        raw->send(TypeMessage, "Lounge\x01psst");
        raw->send(TypeCommand, "join Garden");
        raw->send(TypeMessage, "Lounge\x01psst");
        // The packet waited for here is the answer to the join, which shows that the server has
        // reached that point in bobby's stream.
        QVERIFY(raw->waitPackets(1));
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        QVERIFY(messages.isEmpty());
    }

    void privateMessagesBothWays()
    {
        auto [server, alice, bobby] = twoOnline();
        QVERIFY(server);
        QSignalSpy toAlice(alice.get(), &WSock::ReceivedPrivateMessage);
        QSignalSpy toBobby(bobby.get(), &WSock::ReceivedPrivateMessage);

        alice->ychtSendPrivateMessage(QStringLiteral("bobby"), QStringLiteral("hi there"));
        QVERIFY(toBobby.wait(10000));
        QCOMPARE(toBobby.constFirst(),
            (QList<QVariant> { QStringLiteral("alice"), QStringLiteral("hi there") }));
        // The reply is addressed to ALICE, so recipient names are matched regardless of letter
        // case.
        bobby->ychtSendPrivateMessage(QStringLiteral("ALICE"), QStringLiteral("hello"));
        QVERIFY(toAlice.wait(10000));
        QCOMPARE(toAlice.constFirst(),
            (QList<QVariant> { QStringLiteral("bobby"), QStringLiteral("hello") }));
    }

    void privateMessageToAnAbsentUser()
    {
        auto server = startServer();
        QVERIFY(server);
        auto alice = loggedIn(*server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy away(alice.get(), &WSock::Away);
        // A private message to a name nobody holds comes back as an Away notice with the text
        // below, not as an Error.
        alice->ychtSendPrivateMessage(QStringLiteral("nobody"), QStringLiteral("are you there?"));
        QVERIFY(away.wait(10000));
        QCOMPARE(
            away.constFirst().constFirst().toString(), QStringLiteral("nobody is not online."));
    }

    void leaveOnJoinElsewhere()
    {
        auto [server, alice, bobby] = twoInLounge();
        QVERIFY(server);
        QSignalSpy left(alice.get(), &WSock::UserLeft);
        QVERIFY(joined(bobby.get(), QStringLiteral("Garden")));
        // The leave may have come in while the join was awaited.
        QTRY_VERIFY_WITH_TIMEOUT(!left.isEmpty(), 10000);
        QCOMPARE(spyStrings(left), QStringList { QStringLiteral("bobby") });
        QCOMPARE(
            server->roomMembers(QStringLiteral("Lounge")), QStringList { QStringLiteral("alice") });
        QCOMPARE(server->roomOf(QStringLiteral("bobby")), QStringLiteral("Garden"));
    }

    void leaveOnDisconnect()
    {
        // bobby closes his own connection. alice must see him leave, and the server ends with only
        // her connection.
        auto [server, alice, bobby] = twoInLounge();
        QVERIFY(server);
        QSignalSpy left(alice.get(), &WSock::UserLeft);
        bobby->ychtClose();
        QVERIFY(left.wait(10000));
        QCOMPARE(spyStrings(left), QStringList { QStringLiteral("bobby") });
        QTRY_VERIFY(!server->isOnline(QStringLiteral("bobby")));
        QCOMPARE(server->connectionCount(), 1);
    }

    // Moving from the Lounge to the Garden leaves the Lounge empty. The empty room is removed, so
    // only the Garden is counted.
    void emptyRoomsGo()
    {
        auto server = startServer();
        QVERIFY(server);
        auto alice = inRoom(*server, QStringLiteral("alice"), QStringLiteral("Lounge"));
        QVERIFY(alice);
        QVERIFY(joined(alice.get(), QStringLiteral("Garden")));
        QCOMPARE(server->roomCount(), 1);
    }

    void fullRoom()
    {
        ServerSettings settings = testSettings();
        // A capacity of 2, with alice and bobby in the Lounge, makes that room full while carol
        // sits in the Garden.
        settings.roomCapacity = 2;
        auto [server, alice, bobby, carol] = twoInLoungeOneInGarden(settings);
        QVERIFY(server);
        // Lets any entries left over from the setup arrive before the spy on alice is made, so the
        // spy sees only what carol's attempt causes.
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));

        QSignalSpy errors(carol.get(), &WSock::Error);
        QSignalSpy joinedSpy(carol.get(), &WSock::RoomJoined);
        QSignalSpy entered(alice.get(), &WSock::UserEntered);
        carol->ychtJoinRoom(QStringLiteral("Lounge"));
        // The failed join arrives as an Error carrying the room-full text, and carol stays in the
        // Garden.
        QVERIFY(errors.wait(10000));
        QCOMPARE(spyStrings(errors), QStringList { WSock::RoomFullText });
        QVERIFY(joinedSpy.isEmpty());
        QCOMPARE(server->roomOf(QStringLiteral("carol")), QStringLiteral("Garden"));
        // A member may join the full room it is in again.
        QVERIFY(joined(bobby.get(), QStringLiteral("Lounge")));
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        // A member joining the room it is already in again is not a new entry for the others.
        QVERIFY(entered.isEmpty());
    }

    void invite()
    {
        auto [server, alice, bobby] = twoOnline();
        QVERIFY(server);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        QSignalSpy toBobby(bobby.get(), &WSock::ReceivedInvite);
        QSignalSpy toAlice(alice.get(), &WSock::ReceivedInvite);
        alice->ychtSendInvite(QStringLiteral("bobby"));
        QVERIFY(toBobby.wait(10000));
        // The invite carries the inviter's room first and then the inviter's name.
        QCOMPARE(toBobby.constFirst(),
            (QList<QVariant> { QStringLiteral("Lounge"), QStringLiteral("alice") }));
        // The sender's confirmation says "has been invited", which the client keeps to itself.
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        QVERIFY(toAlice.isEmpty());

        QSignalSpy away(alice.get(), &WSock::Away);
        alice->ychtSendInvite(QStringLiteral("nobody"));
        QVERIFY(away.wait(10000));
        QCOMPARE(
            away.constFirst().constFirst().toString(), QStringLiteral("nobody is not online."));
    }

    // Going to a user puts alice in that user's room and sends her a RoomJoined for it. A user who
    // is offline, or online but in no room, gives an Away notice instead, and alice stays in the
    // Garden.
    void gotoUser()
    {
        auto [server, alice, bobby, carol] = threeOnline();
        QVERIFY(server);
        QVERIFY(joined(bobby.get(), QStringLiteral("Garden")));
        QSignalSpy entered(bobby.get(), &WSock::UserEntered);
        QSignalSpy aliceJoined(alice.get(), &WSock::RoomJoined);
        alice->ychtGotoUser(QStringLiteral("bobby"));
        QVERIFY(aliceJoined.wait(10000));
        QCOMPARE(aliceJoined.constFirst().constFirst().toString(), QStringLiteral("Garden"));
        QTRY_COMPARE(spyStrings(entered), QStringList { QStringLiteral("alice") });

        QSignalSpy away(alice.get(), &WSock::Away);
        alice->ychtGotoUser(QStringLiteral("nobody"));
        QVERIFY(away.wait(10000));
        alice->ychtGotoUser(QStringLiteral("carol"));
        QVERIFY(away.wait(10000));
        QCOMPARE(spyStrings(away),
            (QStringList {
                QStringLiteral("nobody is not online."), QStringLiteral("carol is in no room.") }));
        QCOMPARE(server->roomOf(QStringLiteral("alice")), QStringLiteral("Garden"));
    }

    // With accounts the password proves who is who: the new login takes the name over.
    void secondLoginEndsTheEarlierSession()
    {
        ServerSettings settings = testSettings();
        settings.accounts = Accounts::fromLines({ "alice:secret", "bobby:secret" });
        auto server = startServer(settings);
        QVERIFY(server);
        auto first = loggedIn(*server, QStringLiteral("alice"));
        auto bobby = loggedIn(*server, QStringLiteral("bobby"));
        QVERIFY(first && bobby);
        QVERIFY(joined(first.get(), QStringLiteral("Lounge")));
        QVERIFY(joined(bobby.get(), QStringLiteral("Lounge")));

        QSignalSpy firstErrors(first.get(), &WSock::Error);
        QSignalSpy firstConnected(first.get(), &WSock::Connected);
        QSignalSpy left(bobby.get(), &WSock::UserLeft);
        auto second = loggedIn(*server, QStringLiteral("alice"));
        QVERIFY(second);
        // Connected(false) on the first client shows it was logged off, and it receives exactly
        // one Error giving the reason.
        QTRY_VERIFY(!firstConnected.isEmpty());
        QCOMPARE(firstConnected.constFirst().constFirst().toBool(), false);
        QCOMPARE(firstErrors.size(), 1);
        QCOMPARE(firstErrors.constFirst().constFirst().toString(),
            QStringLiteral("Logged off: you logged in from another place."));
        QTRY_COMPARE(spyStrings(left), QStringList { QStringLiteral("alice") });
        QTRY_VERIFY(!first->isConnected());

        // The new session is the one that hears.
        QSignalSpy toSecond(second.get(), &WSock::ReceivedPrivateMessage);
        bobby->ychtSendPrivateMessage(QStringLiteral("alice"), QStringLiteral("which one?"));
        QVERIFY(toSecond.wait(10000));
        // Two connections remain: the new alice session and bobby.
        QCOMPARE(server->connectionCount(), 2);
    }

    // Without accounts anyone may give any name: the one online keeps it, in any letter case,
    // and nothing of it changes, while the name is free again once it has gone.
    void secondLoginWithoutAccountsIsRefused_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("the same name") << QStringLiteral("alice");
        QTest::newRow("in other letters") << QStringLiteral("ALICE");
    }
    // Runs for the same name and for the same name in capitals. A second login under a name that
    // is online is refused with a reason, and the refusal is logged exactly once.
    void secondLoginWithoutAccountsIsRefused()
    {
        QFETCH(QString, second);
        auto server = startServer();
        QVERIFY(server);
        QStringList lines;
        connect(server.get(), &YchtServer::logLine, this,
            [&lines](const QString &line) { lines.append(line); });
        auto first = inRoom(*server, QStringLiteral("alice"), QStringLiteral("Lounge"));
        auto bobby = inRoom(*server, QStringLiteral("bobby"), QStringLiteral("Lounge"));
        QVERIFY(first && bobby);
        QSignalSpy firstErrors(first.get(), &WSock::Error);
        QSignalSpy left(bobby.get(), &WSock::UserLeft);

        auto impostor = newClient(*server, second);
        QSignalSpy impostorConnected(impostor.get(), &WSock::Connected);
        QSignalSpy impostorErrors(impostor.get(), &WSock::Error);
        impostor->ychtConnect();
        QVERIFY(impostorConnected.wait(10000));
        QCOMPARE(impostorConnected.constFirst().constFirst().toBool(), false);
        QCOMPARE(spyStrings(impostorErrors),
            QStringList { QStringLiteral("Login refused: that name is in use.") });
        // The refusal must appear in the log exactly once, so a single log line is counted rather
        // than merely looked for.
        QVERIFY(lines.filter(QStringLiteral("refused: name in use")).size() == 1);

        // The first still has the name, its room and its private messages.
        QVERIFY(roundTrip(first.get(), QStringLiteral("alice")));
        QVERIFY(first->isConnected());
        QVERIFY(firstErrors.isEmpty());
        QVERIFY(left.isEmpty());
        QCOMPARE(server->roomMembers(QStringLiteral("Lounge")),
            (QStringList { QStringLiteral("alice"), QStringLiteral("bobby") }));
        QSignalSpy toFirst(first.get(), &WSock::ReceivedPrivateMessage);
        // The message is addressed in the impostor's spelling, which may be ALICE, and still
        // reaches the first session.
        bobby->ychtSendPrivateMessage(second, QStringLiteral("still you?"));
        QVERIFY(toFirst.wait(10000));
        QCOMPARE(toFirst.constFirst().at(1).toString(), QStringLiteral("still you?"));
        // The impostor's connection has gone by now; only alice and bobby remain.
        QTRY_COMPARE(server->connectionCount(), 2);

        // Once the first has gone, the name is free.
        first.reset();
        QTRY_VERIFY(!server->isOnline(QStringLiteral("alice")));
        // With the earlier session gone, the same spelling that was refused above now logs in.
        auto later = loggedIn(*server, second);
        QVERIFY(later);
        QVERIFY(server->isOnline(QStringLiteral("alice")));
    }

    void floodGetsTheDangerReply()
    {
        ServerSettings settings = testSettings();
        // A limit of 3, against thirty messages sent in one burst, puts alice far over the limit.
        settings.floodLimit = 3;
        auto [server, alice, bobby] = twoInLounge(settings);
        QVERIFY(server);

        QSignalSpy errors(alice.get(), &WSock::Error);
        QSignalSpy heard(bobby.get(), &WSock::ReceivedMessage);
        const int sent = 30;
        for (int i = 0; i < sent; ++i)
            alice->ychtSendMessage(QStringLiteral("spam %1").arg(i));
        QVERIFY(errors.wait(10000));
        QCOMPARE(errors.constFirst().constFirst().toString(), WSock::DangerText);
        // One warning per second of flooding at most, and the flood itself is cut short.
        QVERIFY(errors.size() < sent / settings.floodLimit);
        QVERIFY(roundTrip(bobby.get(), QStringLiteral("bobby")));
        QVERIFY(heard.size() < sent);
        QVERIFY(!heard.isEmpty());
        // The first message was sent before the limit was reached, so it gets through.
        QCOMPARE(heard.constFirst().at(1).toString(), QStringLiteral("spam 0"));
    }

    // Each payload is a name, the 0x01 separator and then cookies. Rows ending in 0x01 have real
    // cookies appended in the test. Most get a fresh ticket from an HTTP login as alice, which the
    // carol row then presents under another name. The reused row gets the cookies of a session
    // that is already logged in. A lifetime of 0 makes even a fresh ticket expired.
    void forgedLoginPacketIsRefused_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("lifetimeMs");
        QTest::newRow("no cookies") << QByteArray("alice") << 60000;
        QTest::newRow("no ticket") << QByteArray("alice\x01Y=v=1&n=00;") << 60000;
        QTest::newRow("made-up ticket") << QByteArray(
            "alice\x01Y=v=1&n=00; T=z=0123456789abcdef0123456789abcdef0123456789abcdef")
                                        << 60000;
        QTest::newRow("reused ticket") << QByteArray("alice\x01") << 60000;
        QTest::newRow("ticket of another user") << QByteArray("carol\x01") << 60000;
        QTest::newRow("expired ticket") << QByteArray("alice\x01") << 0;
        QTest::newRow("invalid name") << QByteArray("a\x01") << 60000;
    }
    void forgedLoginPacketIsRefused()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, lifetimeMs);
        ServerSettings settings = testSettings();
        settings.tokenLifetimeMs = lifetimeMs;
        auto server = startServer(settings);
        QVERIFY(server);

        const QString row = QString::fromLatin1(QTest::currentDataTag());
        std::unique_ptr<WSock> alice;
        if (row == QLatin1String("reused ticket")) {
            alice = loggedIn(*server, QStringLiteral("alice"));
            QVERIFY(alice);
            // The cookies of a live session; a ticket that has already been used must not log in a
            // second time.
            payload += Ansi::toBytes(alice->LoginCookies());
        } else if (payload.endsWith('\x01')) {
            // A fresh ticket from an HTTP login as alice, presented under whatever name the row
            // gives.
            payload += Ycht::ExtractCookies(httpLogin(server->loginPort(), "alice", "secret"));
        }

        RawClient raw(server->chatPort());
        QVERIFY(raw.waitConnected());
        raw.send(TypeLogin, payload);
        QVERIFY(raw.waitClosed());
        // The only reply is a single logout packet carrying a reason, after which the server
        // closes the connection.
        QCOMPARE(raw.packets.size(), 1);
        QCOMPARE(raw.packets.constFirst().type, TypeLogout);
        QVERIFY(!raw.packets.constFirst().payload.isEmpty());
        QCOMPARE(server->isOnline(QStringLiteral("carol")), false);
        // Only the reused row has a live session, the one logged in above it.
        QCOMPARE(server->connectionCount(), row == QLatin1String("reused ticket") ? 1 : 0);
    }

    // A connection that has not logged in may not join, tell or speak. The server answers none of
    // its packets and leaves it open, so it still counts as a connection alongside alice.
    void nothingIsTakenBeforeTheLogin()
    {
        auto server = startServer();
        QVERIFY(server);
        auto alice = inRoom(*server, QStringLiteral("alice"), QStringLiteral("Lounge"));
        QVERIFY(alice);
        QSignalSpy pms(alice.get(), &WSock::ReceivedPrivateMessage);
        RawClient raw(server->chatPort());
        QVERIFY(raw.waitConnected());
        raw.send(TypeCommand, "join Lounge");
        raw.send(TypeCommand, "tell alice hi");
        raw.send(TypeMessage, "Lounge\x01hi");
        QVERIFY(roundTrip(alice.get(), QStringLiteral("alice")));
        QTRY_COMPARE(server->connectionCount(), 2);
        QCOMPARE(
            server->roomMembers(QStringLiteral("Lounge")), QStringList { QStringLiteral("alice") });
        QCOMPARE(pms.size(), 1); // the round trip's own
        QVERIFY(raw.packets.isEmpty());
    }

    // The ticket is whatever follows T=z= in the client's cookies, at least 32 characters long.
    // Neither the ticket nor the password may appear in any log line, while every step of the
    // session must be logged.
    void logNeverShowsPasswordOrTicket()
    {
        auto server = startServer();
        QVERIFY(server);
        QStringList lines;
        connect(server.get(), &YchtServer::logLine, this,
            [&lines](const QString &line) { lines.append(line); });
        auto alice = inRoom(*server, QStringLiteral("alice"), QStringLiteral("Lounge"),
            QStringLiteral("hunter2pass"));
        QVERIFY(alice);
        alice->ychtClose();
        QTRY_VERIFY(!server->isOnline(QStringLiteral("alice")));
        const QString ticket
            = alice->LoginCookies().mid(alice->LoginCookies().indexOf(QLatin1String("T=z=")) + 4);
        QVERIFY(ticket.size() >= 32);
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY(!all.contains(QLatin1String("hunter2pass")));
        QVERIFY(!all.contains(ticket));
        for (const QString &kind : { QStringLiteral("connection from"),
                 QStringLiteral("login of alice"), QStringLiteral("alice joined Lounge"),
                 QStringLiteral("alice left Lounge"), QStringLiteral("disconnection of alice") })
            QVERIFY2(all.contains(kind), qPrintable(kind));
    }

    // Each kind of bad input costs at most its own connection while a good client chats on.
    void badInputCostsOnlyItsConnection_data()
    {
        QTest::addColumn<int>("port"); // 0: chat leg, 1: login leg
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closes");
        // An empty command packet is just the header. Setting bytes 12 to 15 to 0xFF gives the row
        // its huge length field.
        const QByteArray header = Ycht::BuildPacket(TypeCommand, QByteArray());
        QByteArray huge = header;
        huge[12] = huge[13] = huge[14] = huge[15] = char(0xFF);
        // 70000 bytes of text put the packet over 64 KiB.
        QByteArray tooLarge
            = Ycht::BuildLongPacket(TypeMessage, "Lounge\x01" + QByteArray(70000, 'x'));
        QTest::newRow("garbage bytes") << 0 << bytesOf("\x00\xFFGET / HTTP/1.0\r\n\r\n") << true;
        QTest::newRow("garbage after a packet") << 0 << (header + "junkjunkjunkjunkjunk") << true;
        QTest::newRow("huge length field") << 0 << huge << true;
        QTest::newRow("packet over 64 KiB") << 0 << tooLarge << true;
        // Ten bytes of header and then nothing, so only a timeout can end this connection. The
        // login timeout is lowered to 300 ms in the test so that it closes within the wait.
        QTest::newRow("header cut short, then silence") << 0 << header.left(10) << true;
        QTest::newRow("half-sent HTTP request")
            << 1 << QByteArray("GET /config/login?login=alice&pas") << true;
        QTest::newRow("oversized HTTP request") << 1 << ("GET /?" + QByteArray(20000, 'a')) << true;
        QTest::newRow("HTTP request without a query")
            << 1 << QByteArray("GET / HTTP/1.1\r\n\r\n") << true;
    }
    // Messages sent before, during and after the bad input must all reach bobby, in order. This
    // shows the bad connection neither held up nor lost anyone else's traffic.
    void badInputCostsOnlyItsConnection()
    {
        QFETCH(int, port);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closes);
        ServerSettings settings = testSettings();
        settings.loginTimeoutMs = 300;
        auto [server, alice, bobby] = twoInLounge(settings);
        QVERIFY(server);
        QSignalSpy heard(bobby.get(), &WSock::ReceivedMessage);

        RawClient raw(port == 0 ? server->chatPort() : server->loginPort());
        QVERIFY(raw.waitConnected());
        alice->ychtSendMessage(QStringLiteral("before"));
        raw.socket.write(bytes);
        alice->ychtSendMessage(QStringLiteral("during"));
        if (closes)
            QVERIFY(raw.waitClosed());
        alice->ychtSendMessage(QStringLiteral("after"));
        QTRY_COMPARE(heard.size(), 3);
        QCOMPARE(heard.at(0).at(1).toString(), QStringLiteral("before"));
        QCOMPARE(heard.at(1).at(1).toString(), QStringLiteral("during"));
        QCOMPARE(heard.at(2).at(1).toString(), QStringLiteral("after"));
        // Once the bad connection is gone, only alice and bobby are counted.
        QTRY_COMPARE(server->connectionCount(), 2);
        QVERIFY(alice->isConnected() && bobby->isConnected());
    }

    // Malformed commands from a logged-in client are dropped one by one; its connection stays.
    void malformedCommandsAreDropped_data()
    {
        // Each row is a packet from a logged-in member that must be dropped. They cover empty and
        // unknown commands, room and user names with bytes that are not allowed or 65 bytes long,
        // text carrying a packet marker, a message aimed at another room, an unknown packet type,
        // a second login and a ping.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("empty command") << int(TypeCommand) << QByteArray();
        QTest::newRow("unknown command") << int(TypeCommand) << QByteArray("dance wildly");
        QTest::newRow("join without room") << int(TypeCommand) << QByteArray("join ");
        QTest::newRow("room with separator")
            << int(TypeCommand) << QByteArray("join Lounge\xC0\x80\xC0\x80\xC0\x80\xC0\x80ghost");
        QTest::newRow("room with control byte")
            << int(TypeCommand) << QByteArray("join Lou\x02nge");
        QTest::newRow("room too long") << int(TypeCommand) << ("join " + QByteArray(65, 'r'));
        QTest::newRow("tell with bad name")
            << int(TypeCommand) << QByteArray("tell bob\xC0\x80x hi");
        QTest::newRow("tell with a marker")
            << int(TypeCommand)
            << bytesOf("tell bobby YCHT\x00\x00\x01\x66\x00\x00\x00\x02\x00\x00\x00\x01x");
        QTest::newRow("message without separator") << int(TypeMessage) << QByteArray("Lounge hi");
        QTest::newRow("message into another room")
            << int(TypeMessage) << QByteArray("Garden\x01hi");
        QTest::newRow("message with a marker")
            << int(TypeMessage) << bytesOf("Lounge\x01YCHT\x00\x00\x01\x66");
        QTest::newRow("unknown type") << 250 << QByteArray("\xC0\x80\xC0\x80");
        QTest::newRow("second login") << int(TypeLogin) << QByteArray("bobby\x01T=z=00");
        QTest::newRow("ping") << int(TypePing) << QByteArray();
    }
    void malformedCommandsAreDropped()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        auto server = startServer();
        QVERIFY(server);
        auto bobby = inRoom(*server, QStringLiteral("bobby"), QStringLiteral("Lounge"));
        QVERIFY(bobby);
        auto raw = rawInRoom(*server, "mallory", "Lounge");
        QVERIFY(raw);

        QSignalSpy entered(bobby.get(), &WSock::UserEntered);
        QSignalSpy pms(bobby.get(), &WSock::ReceivedPrivateMessage);
        QSignalSpy messages(bobby.get(), &WSock::ReceivedMessage);
        QSignalSpy errors(bobby.get(), &WSock::Error);
        QSignalSpy connected(bobby.get(), &WSock::Connected);
        // A good message follows the bad packet straight away. That message reaching bobby, with
        // nothing else, shows the bad packet was dropped without closing the connection.
        raw->send(quint8(type), payload);
        raw->send(TypeMessage, "Lounge\x01still here");
        QVERIFY(messages.wait(10000));
        QCOMPARE(messages.constLast(),
            (QList<QVariant> { QStringLiteral("mallory"), QStringLiteral("still here") }));
        QVERIFY(roundTrip(bobby.get(), QStringLiteral("bobby")));
        // Exactly one room message, the good one: none of the message rows may have reached bobby.
        QCOMPARE(messages.size(), 1);
        QVERIFY(entered.isEmpty());
        QCOMPARE(pms.size(), 1); // the round trip's own
        QVERIFY(errors.isEmpty());
        QVERIFY(connected.isEmpty());
        QVERIFY(!raw->closed);
        // mallory is still in the Lounge, so no row moved her or put her out.
        QCOMPARE(server->roomMembers(QStringLiteral("Lounge")),
            (QStringList { QStringLiteral("bobby"), QStringLiteral("mallory") }));
    }

    // Its own queue's limit, or the budget of all queues together, drops a client that does not
    // read; a member that reads hears everything.
    void slowReaderIsDropped_data()
    {
        // One row sets a small limit for each client's queue (64 KiB) under a large total budget.
        // The other sets a large limit under a small total budget of 96 KiB. The reason in the log
        // tells the two apart.
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QString>("reason");
        QTest::newRow("its own limit")
            << qint64(64 * 1024) << qint64(64 * 1024 * 1024) << QStringLiteral("not reading");
        QTest::newRow("the budget of all") << qint64(64 * 1024 * 1024) << qint64(96 * 1024)
                                           << QStringLiteral("not reading, over the memory budget");
    }
    void slowReaderIsDropped()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, budget);
        QFETCH(QString, reason);
        ServerSettings settings = testSettings();
        settings.writeBacklogLimit = limit;
        settings.writeBacklogBudget = budget;
        settings.writeStallMs = 300;
        auto server = startServer(settings);
        QVERIFY(server);
        QStringList lines;
        connect(server.get(), &YchtServer::logLine, this,
            [&lines](const QString &line) { lines.append(line); });
        auto bobby = inRoom(*server, QStringLiteral("bobby"), QStringLiteral("Lounge"));
        QVERIFY(bobby);
        auto slow = rawInRoom(*server, "sloth", "Lounge");
        QVERIFY(slow);
        // From now on it takes almost nothing off the wire.
        slow->socket.setReadBufferSize(1);
        // Shrinking the kernel's receive buffer as well leaves little room for data to pile up
        // outside the server's own queue.
        slow->socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);

        LoudMember loud;
        // loudmouth is a member inside the server: its messages are submitted straight to the
        // world and never pass through a socket.
        QVERIFY(server->world().addLocalMember(&loud, QStringLiteral("loudmouth")));
        server->world().submit(&loud, TypeCommand, "join Lounge");
        int heard = 0;
        int said = 0;
        QSignalSpy left(bobby.get(), &WSock::UserLeft);
        // heard only goes up when a loudmouth message ends in the number expected next, so it
        // shows how far, in order, bobby has got.
        connect(bobby.get(), &WSock::ReceivedMessage, this,
            [&heard](const QString &user, const QString &text) {
                if (user == QLatin1String("loudmouth") && text.endsWith(QString::number(heard)))
                    ++heard;
            });
        const QByteArray filler(400, 'x');
        // However fast this machine talks, the queues stay far below the budget row's own
        // limit, so that only what the row names can drop the slow reader; a queue that no
        // client reads still passes the budget at once.
        const qint64 maxBacklog = 8 * 1024 * 1024;
        QTimer talker;
        connect(&talker, &QTimer::timeout, this, [&] {
            // Sends up to 50 messages per tick, but only while bobby is fewer than 2000 behind and
            // the server holds under 8 MiB of queued output. This keeps the talker from outrunning
            // the member who reads.
            for (int i = 0; i < 50 && heard + 2000 > said && server->backlogBytes() < maxBacklog;
                 ++i, ++said)
                server->world().submit(
                    &loud, TypeMessage, "Lounge\x01" + filler + QByteArray::number(said));
        });
        // An interval of 0 runs the talker whenever the event loop has nothing else to do.
        talker.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!server->isOnline(QStringLiteral("sloth")), 60000);
        talker.stop();
        // After the slow reader has gone, bobby must still receive every message that was said.
        QTRY_COMPARE_WITH_TIMEOUT(heard, said, 30000);
        QVERIFY(said > 0);
        QTRY_COMPARE(spyStrings(left).size(), 1);
        QCOMPARE(left.constFirst().constFirst().toString(), QStringLiteral("sloth"));
        server->world().removeMember(&loud);
        QCOMPARE(server->connectionCount(), 1);
        // With the slow reader's queue gone, what remains queued falls back under the budget.
        QTRY_VERIFY(server->backlogBytes() < budget);
        // The disconnection line ends with "): " followed by the reason, which differs between the
        // two rows.
        QVERIFY(lines.filter(QStringLiteral("disconnection of sloth"))
                    .constFirst()
                    .endsWith(QLatin1String("): ") + reason));
    }

    // Over the budget of all queues, but every client reads: nobody goes.
    void aBurstToReadersIsNoReasonToDrop()
    {
        ServerSettings settings = testSettings();
        // A 16 KiB budget against 200 messages of over 400 bytes each, over 80 KB for each of the
        // two readers, is passed at once. Both clients read, though, so neither is dropped.
        settings.writeBacklogBudget = 16 * 1024;
        auto [server, alice, bobby] = twoInLounge(settings);
        QVERIFY(server);
        LoudMember loud;
        QVERIFY(server->world().addLocalMember(&loud, QStringLiteral("loudmouth")));
        server->world().submit(&loud, TypeCommand, "join Lounge");
        QSignalSpy toAlice(alice.get(), &WSock::ReceivedMessage);
        QSignalSpy toBobby(bobby.get(), &WSock::ReceivedMessage);
        const QByteArray filler(400, 'x');
        for (int i = 0; i < 200; ++i)
            server->world().submit(
                &loud, TypeMessage, "Lounge\x01" + filler + QByteArray::number(i));
        // Checked right after the submits, while the burst is still queued.
        QVERIFY(server->backlogBytes() > settings.writeBacklogBudget);
        QTRY_COMPARE(toAlice.size(), 200);
        QTRY_COMPARE(toBobby.size(), 200);
        QVERIFY(alice->isConnected() && bobby->isConnected());
        QCOMPARE(server->connectionCount(), 2);
        server->world().removeMember(&loud);
    }

    void connectionsFromOneAddressAreLimited()
    {
        ServerSettings settings = testSettings();
        settings.maxPerAddress = 3;
        auto [server, alice, bobby] = twoInLounge(settings);
        QVERIFY(server);
        QTRY_COMPARE(server->descriptorCount(), 2);

        const QHostAddress other(QStringLiteral("127.0.0.2"));
        std::vector<std::unique_ptr<Probe>> probes;
        for (int i = 0; i < 5; ++i)
            probes.push_back(std::make_unique<Probe>(other, server->chatPort()));
        QTRY_COMPARE(closedCount(probes), 2);
        QCOMPARE(server->descriptorCount(), 5);
        QVERIFY(hears(alice.get(), bobby.get(), QStringLiteral("still here")));
        QCOMPARE(closedCount(probes), 2);

        // Its connections gone, the address may connect again.
        probes.clear();
        QTRY_COMPARE(server->descriptorCount(), 2);
        Probe again(other, server->chatPort());
        QTRY_VERIFY(again.connected);
        QVERIFY(hears(bobby.get(), alice.get(), QStringLiteral("and here")));
        QVERIFY(!again.closed);
        // The two members plus the new probe.
        QCOMPARE(server->descriptorCount(), 3);
    }

    void connectionsInAllAreLimited()
    {
        ServerSettings settings = testSettings();
        // A limit of 4, with alice and bobby already connected, leaves room for 2 of the 4 probes.
        // The other 2 are closed, and the refusal logs the count.
        settings.maxConnections = 4;
        auto [server, alice, bobby] = twoInLounge(settings);
        QVERIFY(server);
        QStringList lines;
        connect(server.get(), &YchtServer::logLine, this,
            [&lines](const QString &line) { lines.append(line); });
        QTRY_COMPARE(server->descriptorCount(), 2);

        std::vector<std::unique_ptr<Probe>> probes;
        for (int i = 0; i < 4; ++i) {
            // Alternating the port shows that the limit counts connections to both listeners
            // together.
            probes.push_back(std::make_unique<Probe>(QHostAddress(QHostAddress::LocalHost),
                i % 2 ? server->chatPort() : server->loginPort()));
        }
        QTRY_COMPARE(closedCount(probes), 2);
        QCOMPARE(server->descriptorCount(), 4);
        QVERIFY(hears(alice.get(), bobby.get(), QStringLiteral("room for us")));
        QVERIFY(lines.join(QLatin1Char('\n'))
                    .contains(QLatin1String("refused: 4 of 4 connections open")));
    }

    // A packet begun must be finished in time, before the login and after it; the members who
    // send whole packets chat on all the while.
    void unfinishedPacketIsCutOff_data()
    {
        // Rows cut a 200-byte message inside its header, or 50 bytes short of its end, either
        // after the login or before it. With packetTimeoutMs at 300, the partial packet must be
        // cut off.
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray message
            = Ycht::BuildPacket(TypeMessage, "Lounge\x01" + QByteArray(200, 'x'));
        QTest::newRow("header cut short, logged in") << true << message.left(10);
        QTest::newRow("payload cut short, logged in") << true << message.chopped(50);
        QTest::newRow("header cut short, before the login") << false << message.left(10);
    }
    void unfinishedPacketIsCutOff()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QByteArray, bytes);
        ServerSettings settings = testSettings();
        settings.packetTimeoutMs = 300;
        auto [server, alice, bobby] = twoInLounge(settings);
        QVERIFY(server);
        std::unique_ptr<RawClient> raw;
        if (loggedIn) {
            raw = rawLoggedIn(*server, "mallory");
        } else {
            raw = std::make_unique<RawClient>(server->chatPort());
            QVERIFY(raw->waitConnected());
        }
        QVERIFY(raw);
        raw->socket.write(bytes);
        // The server must first be holding the partial bytes; once the connection is closed, the
        // count returns to zero.
        QTRY_VERIFY(server->unfinishedBytes() > 0);
        QVERIFY(raw->waitClosed());
        QCOMPARE(server->unfinishedBytes(), 0);
        QVERIFY(hears(alice.get(), bobby.get(), QStringLiteral("we stay")));
        QVERIFY(alice->isConnected() && bobby->isConnected());
        QTRY_COMPARE(server->connectionCount(), 2);
    }

    void idleClientIsLoggedOff()
    {
        ServerSettings settings = testSettings();
        // With an idle timeout of 500 ms, alice pings every 100 ms and stays. sloth sends nothing
        // after the login and is logged off with a logout packet that names the reason.
        settings.idleTimeoutMs = 500;
        auto server = startServer(settings);
        QVERIFY(server);
        // A client that pings when it has nothing else to say.
        auto alice = newClient(*server, QStringLiteral("alice"));
        alice->setKeepAliveInterval(100);
        QSignalSpy connected(alice.get(), &WSock::Connected);
        alice->ychtConnect();
        QVERIFY(connected.wait(10000));
        auto idle = rawLoggedIn(*server, "sloth");
        QVERIFY(idle);

        QVERIFY(idle->waitClosed());
        QVERIFY(!idle->packets.isEmpty());
        QCOMPARE(idle->packets.constLast().type, TypeLogout);
        QCOMPARE(idle->packets.constLast().payload,
            QByteArray("Logged off: nothing received for too long."));
        QVERIFY(!server->isOnline(QStringLiteral("sloth")));
        // Well past the idle time, the pinging client is still in.
        QVERIFY(!connected.wait(1500));
        QVERIFY(server->isOnline(QStringLiteral("alice")));
        QVERIFY(alice->isConnected());
    }

    void unfinishedPacketsStayWithinTheirBudget()
    {
        ServerSettings settings = testSettings();
        // Five holders each send 50000 bytes of a 60000-byte message, against a budget of 200 KiB
        // (204800 bytes) for unfinished packets. 250000 bytes would be over it, so at least one
        // holder must go, while the rest stay and keep at least 50000 bytes held.
        settings.unfinishedBudget = 200 * 1024;
        auto [server, alice, bobby] = twoInLounge(settings);
        QVERIFY(server);
        std::vector<std::unique_ptr<RawClient>> holders;
        for (int i = 0; i < 5; ++i) {
            holders.push_back(rawLoggedIn(*server, "holder" + QByteArray::number(i)));
            QVERIFY(holders.back());
        }
        const QByteArray big
            = Ycht::BuildLongPacket(TypeMessage, "Lounge\x01" + QByteArray(60000, 'x'));
        for (auto &h : holders)
            h->socket.write(big.left(50000));
        QTRY_VERIFY(closedCount(holders) >= 1);
        QVERIFY(hears(alice.get(), bobby.get(), QStringLiteral("unhurt")));
        // The largest went, the others hold on within the budget.
        QVERIFY(closedCount(holders) < 5);
        QVERIFY(server->unfinishedBytes() <= settings.unfinishedBudget);
        QVERIFY(server->unfinishedBytes() >= 50000);
    }

    // A member who was quiet may send a few seconds' worth at once: what a stall in between held
    // back is no flood.
    void backlogAfterAQuietSpellIsNoFlood()
    {
        ServerSettings settings = testSettings();
        // Thirty messages in one write against a limit of 20. They arrive together, and none of
        // them may bring the danger warning.
        settings.floodLimit = 20;
        auto server = startServer(settings);
        QVERIFY(server);
        auto bobby = inRoom(*server, QStringLiteral("bobby"), QStringLiteral("Lounge"));
        QVERIFY(bobby);
        auto raw = rawInRoom(*server, "mallory", "Lounge");
        QVERIFY(raw);

        QSignalSpy heard(bobby.get(), &WSock::ReceivedMessage);
        QByteArray backlog;
        for (int i = 0; i < 30; ++i)
            backlog += Ycht::BuildPacket(TypeMessage, "Lounge\x01m" + QByteArray::number(i));
        raw->socket.write(backlog);
        QTRY_COMPARE(heard.size(), 30);
        QCOMPARE(heard.constLast().at(1).toString(), QStringLiteral("m29"));
        QVERIFY(roundTrip(bobby.get(), QStringLiteral("bobby")));
        // A warning would reach mallory as a packet containing the danger text, so every packet
        // she received is searched for it.
        for (const Ycht::Packet &p : std::as_const(raw->packets))
            QVERIFY(!p.payload.contains(Ansi::toBytes(DangerText)));
    }

    void ticketFloodLeavesOtherUsersTickets()
    {
        ServerSettings settings = testSettings();
        // carol's ticket is taken first. mallory then fetches 40 tickets, more than the capacity
        // of 16, and carol's ticket must still log her in afterwards.
        settings.accounts = Accounts::fromLines({ "carol:secret", "mallory:secret" });
        settings.ticketCapacity = 16;
        auto server = startServer(settings);
        QVERIFY(server);
        const QByteArray carols
            = Ycht::ExtractCookies(httpLogin(server->loginPort(), "carol", "secret"));
        QVERIFY(carols != Ycht::InvalidCookies);
        for (int i = 0; i < 40; ++i)
            QVERIFY(httpLogin(server->loginPort(), "mallory", "secret").startsWith("HTTP/1.1 200"));

        RawClient raw(server->chatPort());
        QVERIFY(raw.waitConnected());
        raw.socket.write(Ycht::BuildLoginPacket("carol", carols));
        QVERIFY(raw.waitPackets(1));
        // A login packet in reply means the login was accepted; refused logins get a logout
        // packet, as forgedLoginPacketIsRefused shows.
        QCOMPARE(raw.packets.constFirst().type, TypeLogin);
        QVERIFY(server->isOnline(QStringLiteral("carol")));
    }

    void logShowsUnprintableCharactersEscaped()
    {
        auto server = startServer();
        QVERIFY(server);
        QStringList lines;
        connect(server.get(), &YchtServer::logLine, this,
            [&lines](const QString &line) { lines.append(line); });
        auto raw = rawLoggedIn(*server, "mallory");
        QVERIFY(raw);
        // The bytes 0x8D and 0x9D in the room name must be logged as \x8d and \x9d in lower-case
        // hex, with no raw character of those codes left in the line.
        raw->send(TypeCommand, "join Lou\x8Dnge\x9D");
        QVERIFY(raw->waitPackets(1));
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QLatin1String("mallory joined Lou\\x8dnge\\x9d")), qPrintable(all));
        QVERIFY(!all.contains(QChar(0x8D)) && !all.contains(QChar(0x9D)));
    }

    void joinsAndLeavesOfOneMemberAreSummarised()
    {
        auto server = startServer();
        QVERIFY(server);
        QStringList lines;
        connect(server.get(), &YchtServer::logLine, this,
            [&lines](const QString &line) { lines.append(line); });
        LoudMember hopper;
        QVERIFY(server->world().addLocalMember(&hopper, QStringLiteral("hopper")));
        // Alternating between the Lounge and the Garden, so that every join after the first also
        // causes a leave.
        for (int i = 0; i < 200; ++i)
            server->world().submit(&hopper, TypeCommand, i % 2 ? "join Garden" : "join Lounge");
        server->world().removeMember(&hopper);
        // 200 joins, 199 leaves on the way and the last leave: 400 room lines in all.
        const qsizetype logged = std::count_if(lines.cbegin(), lines.cend(), [](const QString &l) {
            return l.startsWith(QLatin1String("hopper joined"))
                || l.startsWith(QLatin1String("hopper left"));
        });
        // Only 20 of the 400 room lines for this one member are logged; a single summary line
        // counts the 380 left out.
        QCOMPARE(logged, 20);
        QVERIFY2(lines.contains(QStringLiteral("log: 380 joins and leaves of hopper left out")),
            qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void longUserListReachesTheClient()
    {
        ServerSettings settings = testSettings();
        // A capacity of 200 makes room for 150 local members plus alice.
        settings.roomCapacity = 200;
        auto server = startServer(settings);
        QVERIFY(server);
        std::vector<std::unique_ptr<LoudMember>> members;
        for (int i = 0; i < 150; ++i) {
            members.push_back(std::make_unique<LoudMember>());
            QVERIFY(server->world().addLocalMember(
                members.back().get(), QStringLiteral("member%1").arg(i, 3, 10, QLatin1Char('0'))));
            server->world().submit(members.back().get(), TypeCommand, "join Lounge");
        }
        auto alice = loggedIn(*server, QStringLiteral("alice"));
        QVERIFY(alice);
        QSignalSpy entered(alice.get(), &WSock::UserEntered);
        QVERIFY(joined(alice.get(), QStringLiteral("Lounge")));
        // The list alice receives names all 150 members and then alice herself as the last entry,
        // 151 in all.
        QCOMPARE(entered.size(), 151);
        QCOMPARE(entered.constLast().constFirst().toString(), QStringLiteral("alice"));
        // The members are taken out of the world before the vector destroys them.
        for (auto &m : members)
            server->world().removeMember(m.get());
    }
};

QTEST_GUILESS_MAIN(tst_YchtServer)
#include "tst_ychtserver.moc"
