/*
 * Tests WSock in two ways: packets are handed straight to its dispatcher through WSockTestAccess,
 * or whole sessions run against a ScriptedPeer that plays both the login and the chat server on
 * local ports. A Recorder turns every signal into one line with the signal name and its arguments
 * separated by tabs, so each test compares plain string lists. The logIn helper sets the servers
 * and credentials, calls ychtConnect and runs an event loop until Connected, Error or five
 * seconds. Most tests are data-driven: a _data table fills rows and the test of the same name
 * fetches them, and Command rows carry lambdas. A global message handler collects log output so
 * one test can search it for the password.
 */
#include "chat/wsock.h"
#include "chat/wsockeventlog.h"
#include "tests/support/scriptedpeer.h"
#include "tests/support/wsocktestaccess.h"
#include "ycht/ychtcodec.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Short alias for the field separator, used by fields() and inside the expected payloads below.
const QByteArray S = Ycht::FieldSeparator;

// A join's user list, five fields to a user, naming "me", "bob" and "carol".
const QByteArray JoinUsers = "me\x02"
                             "a\x02"
                             "b\x02"
                             "c\x02"
                             "d\x02"
                             "bob \x01\x02"
                             "a\x02"
                             "b\x02"
                             "c\x02"
                             "d\x02"
                             "x\x02"
                             "a\x02"
                             "b\x02"
                             "c\x02"
                             "d\x02"
                             "\x02"
                             "a\x02"
                             "b\x02"
                             "c\x02"
                             "d\x02"
                             "carol";

// Joins the parts with S. For example, fields({"Lobby", "bob"}) gives "Lobby" + S + "bob". An
// empty list gives an empty array, and first() is never called on it.
QByteArray fields(const QList<QByteArray> &parts)
{
    // The lambda is run at once, so the loop only runs when there is at least one part.
    return parts.isEmpty() ? QByteArray() : [&] {
        QByteArray out = parts.first();
        for (qsizetype i = 1; i < parts.size(); ++i)
            out += S + parts[i];
        return out;
    }();
}

// Every event of one control, as lines.
struct Recorder
{
    // Filled by the log's callback in order of emission. It is declared before log, so it already
    // exists when log is built and is destroyed after it.
    QStringList lines;
    // Captures `this`, so a Recorder must stay where it was built: a copy would keep appending to
    // the original's lines.
    WSockEventLog log;
    explicit Recorder(WSock *sock)
        : log(sock, [this](const QString &l) { lines.append(l); })
    { }
};

// Shared by captureMessages and passwordNeverLogged. It collects messages of every type and is
// cleared only by that test.
QStringList messagesSeen;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    messagesSeen.append(msg);
}

using Command = std::function<void(WSock &)>;

} // namespace

// Lets std::function rows be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(Command)

class tst_WSock : public QObject
{
    Q_OBJECT
private:
    // Logs `sock` in through `peer` and waits for the chat login to be accepted.
    static bool logIn(
        WSock &sock, ScriptedPeer &peer, const QString &user = QStringLiteral("natterly"))
    {
        // Both servers come from the peer, so the login and chat legs go to its local listeners.
        sock.setServer_Login(peer.loginServer());
        sock.setServer_Chat(peer.chatServer());
        sock.setLogin_Username(user);
        sock.setLogin_Password(QStringLiteral("pa ss&word"));
        // The spy is attached before ychtConnect, so even a Connected emitted during the call is
        // counted.
        QSignalSpy connected(&sock, &WSock::Connected);
        QEventLoop loop;
        // Whichever comes first of Connected, Error or the 5000 ms cap ends the loop. A refused
        // login therefore returns quickly instead of waiting out the cap.
        QObject::connect(&sock, &WSock::Connected, &loop, &QEventLoop::quit);
        QObject::connect(&sock, &WSock::Error, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        sock.ychtConnect();
        loop.exec();
        // True only if at least one Connected came and its first argument was true.
        // Connected(false), an Error alone or the timeout all give false.
        return !connected.isEmpty() && connected.first().first().toBool();
    }

private Q_SLOTS:
    // Each row gives the username set on the control, a packet type, its payload, the expected
    // event lines and the room JoinedRoom must report afterwards, which is empty when no join of
    // its own took place.
    void dispatch_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("joinedRoom");

        // A type 1 payload that matches the username yields Connected(true).
        QTest::newRow("1 login accepted")
            << "me" << 1 << QByteArray("me") << QStringList { "Connected\ttrue" } << "";
        // An empty type 1 payload yields no event.
        QTest::newRow("1 empty payload") << "me" << 1 << QByteArray() << QStringList() << "";
        // Types 2 and 101 both report the first field as an Error, then Connected(false).
        QTest::newRow("2 logout") << "me" << 2 << QByteArray("Bye")
                                  << QStringList { "Error\tBye", "Connected\tfalse" } << "";
        QTest::newRow("101 logout") << "me" << 101 << fields({ "Gone", "x" })
                                    << QStringList { "Error\tGone", "Connected\tfalse" } << "";
        // An own join has room, topic, two empty fields and the user list. It yields RoomJoined,
        // then one UserEntered per listed user, and it sets JoinedRoom. The entry "bob \x01" is
        // reported as plain bob.
        QTest::newRow("17 own join")
            << "me" << 17 << fields({ "India:1", "Welcome", "", "", JoinUsers })
            << QStringList { "RoomJoined\tIndia:1\tWelcome", "UserEntered\tme", "UserEntered\tbob",
                   "UserEntered\tcarol" }
            << "India:1";
        // The same layout with someone else's name reports only that user entering and leaves
        // JoinedRoom empty.
        QTest::newRow("17 other user enters") << "me" << 17
                                              << fields({ "India:1", "", "", "",
                                                     "dave\x02"
                                                     "a\x02"
                                                     "b\x02"
                                                     "c\x02"
                                                     "d" })
                                              << QStringList { "UserEntered\tdave" } << "";
        // The username Dave matches the listed name dave, so own-name matching ignores letter
        // case.
        QTest::newRow("17 own name in another letter case is still own")
            << "Dave" << 17 << fields({ "Lobby", "t", "", "", "dave" })
            << QStringList { "RoomJoined\tLobby\tt", "UserEntered\tdave" } << "Lobby";
        // The username al inside "xalx" is not a match: only a whole user entry counts.
        QTest::newRow("17 own name inside another user's name")
            << "al" << 17
            << fields({ "India:1", "", "", "",
                   "xalx\x02"
                   "a\x02"
                   "b\x02"
                   "c\x02"
                   "d" })
            << QStringList { "UserEntered\txalx" } << "";
        // The username appearing in the room name or topic does not make the join its own.
        QTest::newRow("17 own name inside the room name")
            << "al" << 17 << fields({ "Hall of fame", "al is here", "", "", "bob" })
            << QStringList { "UserEntered\tbob" } << "";
        // The username in the four fields after a user's name is not taken as a user entry.
        QTest::newRow("17 own name in an attribute") << "al" << 17
                                                     << fields({ "Lobby", "", "", "",
                                                            "bob\x02"
                                                            "al\x02"
                                                            "al\x02"
                                                            "al\x02"
                                                            "al" })
                                                     << QStringList { "UserEntered\tbob" } << "";
        // "natterly \x01" counts as the own entry while natterly_2 does not. Every listed user
        // still gets its own UserEntered.
        QTest::newRow("17 real own join among many users")
            << "natterly" << 17
            << fields({ "India:1", "Welcome", "", "",
                   "amy\x02"
                   "a\x02"
                   "b\x02"
                   "c\x02"
                   "d\x02"
                   "ben\x02"
                   "a\x02"
                   "b\x02"
                   "c\x02"
                   "d\x02"
                   "natterly \x01\x02"
                   "a\x02"
                   "b\x02"
                   "c\x02"
                   "d\x02"
                   "natterly_2" })
            << QStringList { "RoomJoined\tIndia:1\tWelcome", "UserEntered\tamy", "UserEntered\tben",
                   "UserEntered\tnatterly", "UserEntered\tnatterly_2" }
            << "India:1";
        // With only two fields, the first is reported as an Error even though the second is the
        // own name, and no room is joined.
        QTest::newRow("17 room full despite own name")
            << "me" << 17 << fields({ "That room is full.  Try a similar room?", "me" })
            << QStringList { "Error\tThat room is full.  Try a similar room?" } << "";
        // A single field with no separator gives no event, although it begins with the username.
        QTest::newRow("17 without a user list is no own join")
            << "me" << 17 << QByteArray("meeting") << QStringList() << "";
        // An empty username never makes a join its own, so only UserEntered for bob is emitted.
        QTest::newRow("17 empty name owns no join")
            << "" << 17 << fields({ "R", "T", "", "", "bob" }) << QStringList { "UserEntered\tbob" }
            << "";
        // Type 18 takes the leaving user from the second field.
        QTest::newRow("18 left") << "me" << 18 << fields({ "India:1", "bob" })
                                 << QStringList { "UserLeft\tbob" } << "";
        // With only one field there is no user, so nothing is emitted.
        QTest::newRow("18 missing field")
            << "me" << 18 << QByteArray("India:1") << QStringList() << "";
        // An invite yields the room (second field) and the inviter (third). The first field, the
        // text, is not part of the event.
        QTest::newRow("23 invite") << "me" << 23 << fields({ "Come over", "Lobby", "bob" })
                                   << QStringList { "ReceivedInvite\tLobby\tbob" } << "";
        // Text announcing that an invite has been sent yields no event, and the upper-case wording
        // shows the match ignores case.
        QTest::newRow("23 own invite confirmation in any case")
            << "me" << 23 << fields({ "bob HAS BEEN INVITED to join this room", "Lobby", "me" })
            << QStringList() << "";
        // A room message needs room, sender and text. With the text missing (next row) nothing is
        // emitted.
        QTest::newRow("65 message") << "me" << 65 << fields({ "Lobby", "bob", "hi all" })
                                    << QStringList { "ReceivedMessage\tbob\thi all" } << "";
        QTest::newRow("65 missing text")
            << "me" << 65 << fields({ "Lobby", "bob" }) << QStringList() << "";
        // Type 67 has the same layout as 65 but yields ReceivedEmote.
        QTest::newRow("67 emote") << "me" << 67 << fields({ "Lobby", "bob", "waves" })
                                  << QStringList { "ReceivedEmote\tbob\twaves" } << "";
        // A private message takes the sender from the first field and the text from the third.
        QTest::newRow("69 private message")
            << "me" << 69 << fields({ "bob", "me", "hello" })
            << QStringList { "ReceivedPrivateMessage\tbob\thello" } << "";
        // Non-UTF-8 bytes are decoded through a single-byte code page, as the expected line shows:
        // 0xE9 becomes é and 0x80 the euro sign. The tab inside the text is logged as the two
        // characters \t.
        QTest::newRow("69 code page")
            << "me" << 69
            << fields({ "b\xE9"
                        "b",
                   "me", "\x80 5\tok" })
            << QStringList { QString::fromUtf8("ReceivedPrivateMessage\tb\u00E9b\t\u20AC 5\\tok") }
            << "";
        // Type 70 passes the whole payload through as the Away text, without splitting it into
        // fields.
        QTest::newRow("70 away") << "me" << 70 << QByteArray("bob is not online")
                                 << QStringList { "Away\tbob is not online" } << "";
        // Friend records are triples of kind, name and state, and each kind/state pair maps to the
        // reported value. Here kind 0 with state 2 gives 5, and kind 1 with state 1 gives 0.
        QTest::newRow("104 two records")
            << "me" << 104 << fields({ "0", "amy", "2", "1", "bob", "1" })
            << QStringList { "FriendStatus\tamy\t5", "FriendStatus\tbob\t0" } << "";
        // Covers the remaining pairs: 0/1 gives 1, 0/4 gives 3, 1/2 gives 4 and 1/4 gives 2.
        QTest::newRow("104 every state")
            << "me" << 104 << fields({ "0", "a", "1", "0", "b", "4", "1", "c", "2", "1", "d", "4" })
            << QStringList { "FriendStatus\ta\t1", "FriendStatus\tb\t3", "FriendStatus\tc\t4",
                   "FriendStatus\td\t2" }
            << "";
        // A record of kind 3 stops the parse, so carl, which follows it, is never reported.
        QTest::newRow("104 kind 3 ends the packet")
            << "me" << 104 << fields({ "0", "amy", "1", "3", "x", "y", "0", "carl", "1" })
            << QStringList { "FriendStatus\tamy\t1" } << "";
        // Kind 9 and the unmapped pair 0/7 are skipped one record at a time, and parsing continues
        // to bob (1/4, reported as 2).
        QTest::newRow("104 other kinds and states skipped")
            << "me" << 104 << fields({ "9", "x", "1", "0", "amy", "7", "1", "bob", "4" })
            << QStringList { "FriendStatus\tbob\t2" } << "";
        // A trailing kind and name with no state are dropped, and the full record before them is
        // still reported.
        QTest::newRow("104 record cut short")
            << "me" << 104 << fields({ "0", "amy", "1", "1", "bob" })
            << QStringList { "FriendStatus\tamy\t1" } << "";
        QTest::newRow("105 mail") << "me" << 105 << QByteArray("3")
                                  << QStringList { "ReceivedEmail\t3" } << "";
        // Any type without a handler produces an Error that contains the type number.
        QTest::newRow("98 unhandled")
            << "me" << 98 << QByteArray("x")
            << QStringList { "Error\tUnhandled packet. Report this number (98) and possibly what "
                             "the purpose of it is and i'll implement it." }
            << "";
        // When the first field is this text, it becomes an Error whatever the type, and the usual
        // handling of the packet, such as an own join in the next row, is skipped.
        QTest::newRow("danger on any type")
            << "me" << 65 << fields({ "*** Danger Will Robinson!!!", "a", "b" })
            << QStringList { "Error\t*** Danger Will Robinson!!!" } << "";
        QTest::newRow("danger on own join")
            << "me" << 17 << fields({ "*** Danger Will Robinson!!!", "me" })
            << QStringList { "Error\t*** Danger Will Robinson!!!" } << "";
    }
    // A fresh control per row: only the username is set before the payload is dispatched directly,
    // with no connection at all.
    void dispatch()
    {
        QFETCH(QString, user);
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, events);
        QFETCH(QString, joinedRoom);
        WSock sock;
        sock.setLogin_Username(user);
        Recorder rec(&sock);
        // All types in the table fit in a byte, so the cast loses nothing.
        WSockTestAccess::dispatch(sock, payload, quint8(type));
        QCOMPARE(rec.lines, events);
        QCOMPARE(sock.JoinedRoom(), joinedRoom);
    }

    // Packets arriving in a stream must be cut out one by one, and a partial packet must wait for
    // the rest of its bytes.
    void arrivalsDispatchInOrder()
    {
        WSock sock;
        Recorder rec(&sock);
        const QByteArray a = Ycht::BuildPacket(70, "first");
        const QByteArray b = Ycht::BuildPacket(70, "second");
        // The leading "stray" bytes produce no event. Only the first nine bytes of b arrive here,
        // so b is held back until the next call.
        WSockTestAccess::arrive(sock, "stray" + a + b.left(9));
        QCOMPARE(rec.lines, QStringList { "Away\tfirst" });
        WSockTestAccess::arrive(sock, b.mid(9));
        QCOMPARE(rec.lines, (QStringList { "Away\tfirst", "Away\tsecond" }));
    }

    // A packet whose header promises more bytes than ever arrive is still delivered once the
    // reassembly timeout (50 ms here) passes with no more data.
    void lyingLengthThenSilenceIsDispatched()
    {
        WSock sock;
        sock.setReassemblyTimeout(50);
        Recorder rec(&sock);
        QByteArray p = Ycht::BuildPacket(70, "short");
        // Overwrites a header byte of the built packet so the declared length exceeds the payload
        // actually sent.
        p[14] = '\x7F'; // promises far more than follows
        WSockTestAccess::arrive(sock, p);
        // Nothing is dispatched while the control could still expect more bytes.
        QVERIFY(rec.lines.isEmpty());
        // QTRY_COMPARE keeps the event loop running until the timer releases the held packet, up
        // to its default limit.
        QTRY_COMPARE(rec.lines, QStringList { "Away\tshort" });
    }

    // A handler that destroys the control ends the delivery: the events before it and its own
    // came, nothing after it (and nothing touches the control once it is gone).
    void handlerMayDestroyTheControl_data()
    {
        // destroyingEvent is the 1-based count of the event whose handler deletes the control.
        // delivered is everything that must have arrived by then.
        QTest::addColumn<QByteArray>("arrival");
        QTest::addColumn<int>("destroyingEvent");
        QTest::addColumn<QStringList>("delivered");
        const QByteArray twoAways = Ycht::BuildPacket(70, "a") + Ycht::BuildPacket(70, "b");
        QTest::newRow("first of two packets") << twoAways << 1 << QStringList { "Away\ta" };
        QTest::newRow("second of two packets")
            << twoAways << 2 << QStringList { "Away\ta", "Away\tb" };
        const QByteArray join
            = Ycht::BuildPacket(17, fields({ "India:1", "Welcome", "", "", JoinUsers }));
        // Deleting on RoomJoined stops the UserEntered events that would follow from the same
        // packet.
        QTest::newRow("own join, before the entered users")
            << join << 1 << QStringList { "RoomJoined\tIndia:1\tWelcome" };
        QTest::newRow("among the entered users") << join << 3
                                                 << QStringList { "RoomJoined\tIndia:1\tWelcome",
                                                        "UserEntered\tme", "UserEntered\tbob" };
        const QByteArray friends = Ycht::BuildPacket(
            104, fields({ "0", "a", "1", "0", "b", "4", "1", "c", "2", "1", "d", "4" }));
        QTest::newRow("among the friends")
            << friends << 2 << QStringList { "FriendStatus\ta\t1", "FriendStatus\tb\t3" };
        // A deletion during the first packet also prevents the two Away packets later in the same
        // arrival.
        QTest::newRow("a friend, then a packet that follows")
            << friends + twoAways << 1 << QStringList { "FriendStatus\ta\t1" };
    }
    void handlerMayDestroyTheControl()
    {
        QFETCH(QByteArray, arrival);
        QFETCH(int, destroyingEvent);
        QFETCH(QStringList, delivered);
        // QPointer becomes null when the control is deleted, so the test can check the deletion
        // without touching a dangling pointer.
        QPointer<WSock> sock = new WSock;
        sock->setLogin_Username(QStringLiteral("me"));
        QStringList seen;
        // The log is attached to the control through the QPointer's raw pointer. Its callback
        // deletes the control once the event count reaches destroyingEvent.
        WSockEventLog log(sock, [&](const QString &line) {
            seen.append(line);
            if (seen.size() == destroyingEvent)
                delete sock.data();
        });
        // The dereference happens before any event, so the control still exists at this point.
        WSockTestAccess::arrive(*sock, arrival);
        QVERIFY(sock.isNull());
        QCOMPARE(seen, delivered);
    }

    void commandsRefusedWhileClosed_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("join") << Command(
            [](WSock &s) { s.ychtJoinRoom(QStringLiteral("India:1")); });
        QTest::newRow("message") << Command(
            [](WSock &s) { s.ychtSendMessage(QStringLiteral("hi")); });
        QTest::newRow("tell") << Command([](WSock &s) {
            s.ychtSendPrivateMessage(QStringLiteral("joe"), QStringLiteral("hi"));
        });
        QTest::newRow("invite") << Command(
            [](WSock &s) { s.ychtSendInvite(QStringLiteral("joe")); });
        QTest::newRow("goto") << Command([](WSock &s) { s.ychtGotoUser(QStringLiteral("joe")); });
        QTest::newRow("emote") << Command(
            [](WSock &s) { s.ychtSendEmote(QStringLiteral("waves")); });
        QTest::newRow("ping") << Command([](WSock &s) { s.ychtPing(); });
    }
    // Each command called on a control that never connected emits exactly this Error and records
    // NotConnected as the last error kind.
    void commandsRefusedWhileClosed()
    {
        QFETCH(Command, command);
        WSock sock;
        Recorder rec(&sock);
        command(sock);
        QCOMPARE(rec.lines, QStringList { "Error\tWinsock control not connected." });
        QCOMPARE(sock.lastErrorKind(), WSock::ErrorKind::NotConnected);
    }

    void commandsSendTheirPackets_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("join") << Command([](WSock &s) {
            s.ychtJoinRoom(QStringLiteral("India:1"));
        }) << 113 << QByteArray("join India:1");
        // Before any join the room part is empty, so the payload starts with the \x01 separator.
        QTest::newRow("message before any join")
            << Command([](WSock &s) { s.ychtSendMessage(QStringLiteral("hi")); }) << 65
            << QByteArray("\x01hi");
        QTest::newRow("tell") << Command([](WSock &s) {
            s.ychtSendPrivateMessage(QStringLiteral("joe"), QStringLiteral("hi"));
        }) << 113 << QByteArray("tell joe hi");
        // The euro sign encodes to the single byte 0x80, and the CJK character has no byte in the
        // code page, so it becomes '?'.
        QTest::newRow("tell in code page") << Command([](WSock &s) {
            s.ychtSendPrivateMessage(QStringLiteral("joe"), QString::fromUtf8("\u20AC\u4E00"));
        }) << 113 << QByteArray("tell joe \x80?");
        QTest::newRow("invite") << Command([](WSock &s) {
            s.ychtSendInvite(QStringLiteral("joe"));
        }) << 113 << QByteArray("invite joe");
        QTest::newRow("goto") << Command([](WSock &s) { s.ychtGotoUser(QStringLiteral("joe")); })
                              << 113 << QByteArray("goto joe");
        QTest::newRow("emote") << Command([](WSock &s) {
            s.ychtSendEmote(QStringLiteral("waves"));
        }) << 67 << QByteArray("\x01waves");
        // A ping is type 98 with an empty payload.
        QTest::newRow("ping") << Command([](WSock &s) { s.ychtPing(); }) << 98 << QByteArray();
        // 600 characters are cut so the payload is 512 bytes: the 9 bytes of "tell joe " plus 503
        // x's.
        QTest::newRow("long message cut") << Command([](WSock &s) {
            s.ychtSendPrivateMessage(QStringLiteral("joe"), QString(600, QLatin1Char('x')));
        }) << 113 << "tell joe " + QByteArray(503, 'x');
    }
    void commandsSendTheirPackets()
    {
        QFETCH(Command, command);
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        ScriptedPeer peer;
        WSock sock;
        QVERIFY(logIn(sock, peer));
        // The spy is created after the login, so packetSeen from the login packet is not counted
        // and wait() stops on the command's packet.
        QSignalSpy seen(&peer, &ScriptedPeer::packetSeen);
        command(sock);
        QVERIFY(seen.wait(5000));
        QCOMPARE(int(peer.packets.last().type), type);
        QCOMPARE(peer.packets.last().payload, payload);
    }

    // After a join, messages and emotes are prefixed with the room from the last own join and
    // \x01.
    void messagesGoToTheJoinedRoom()
    {
        ScriptedPeer peer;
        WSock sock;
        QVERIFY(logIn(sock, peer));
        QSignalSpy joined(&sock, &WSock::RoomJoined);
        // A type 17 with the login username as the only user makes the join the control's own and
        // sets the room used below.
        peer.sendChat(Ycht::BuildPacket(17, fields({ "Lobby", "topic", "", "", "natterly" })));
        QVERIFY(joined.wait(5000));
        QSignalSpy seen(&peer, &ScriptedPeer::packetSeen);
        sock.ychtSendMessage(QStringLiteral("hello"));
        sock.ychtSendEmote(QStringLiteral("smiles"));
        // Both sends are waited for before indexing, so the second-to-last packet is the message
        // and the last one the emote.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(peer.packets[peer.packets.size() - 2].payload, QByteArray("Lobby\x01hello"));
        QCOMPARE(peer.packets.last().payload, QByteArray("Lobby\x01smiles"));
    }

    // A full login: exactly one HTTP request to the login server, then a chat packet of type 1
    // carrying the username and the cookies from the reply.
    void handshake()
    {
        ScriptedPeer peer;
        WSock sock;
        Recorder rec(&sock);
        QVERIFY(logIn(sock, peer));
        QCOMPARE(rec.lines, QStringList { "Connected\ttrue" });
        QCOMPARE(peer.requests.size(), 1);
        const QByteArray request = peer.requests.first();
        // The password "pa ss&word" is sent percent-encoded, with the space as %20 and the
        // ampersand as %26, so it cannot split the query string.
        QVERIFY(request.startsWith(
            "GET /config/login?.tries=1&.src=chat&.last=&promo=&lg=&.intl=&.bypass=&.chkP=Y"
            "&login=natterly&passwd=pa%20ss%26word HTTP/1.1\r\n"));
        QVERIFY(request.contains("\r\nHost: " + peer.loginServer().toLatin1() + "\r\n"));
        QCOMPARE(peer.packets.first().type, quint8(1));
        // The login packet is the username, \x01, then the cookie string also exposed by
        // LoginCookies.
        QCOMPARE(peer.packets.first().payload, QByteArray("natterly\x01Y=v=1&n=abc; T=z=tok123"));
        QCOMPARE(sock.LoginCookies(), QStringLiteral("Y=v=1&n=abc; T=z=tok123"));
        QVERIFY(sock.isConnected());
        QCOMPARE(sock.stage(), WSock::Stage::Online);
    }

    // The login reply may arrive in any split. Cookies count only when they come inside the
    // headers.
    void loginReplyInPieces_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("accepted");
        const QByteArray r = ScriptedPeer::goodReply();
        QTest::newRow("split in the Y cookie")
            << QList<QByteArray> { r.left(30), r.mid(30) } << true;
        QTest::newRow("three pieces")
            << QList<QByteArray> { r.left(10), r.mid(10, 60), r.mid(70) } << true;
        // Only the last byte is held back, so the end of the headers is found only in the second
        // piece.
        QTest::newRow("split in the blank line")
            << QList<QByteArray> { r.chopped(1), r.right(1) } << true;
        // The cookie text comes after the blank line, in the body, so no cookie is found and the
        // login fails.
        QTest::newRow("cookies only after the headers")
            << QList<QByteArray> { "HTTP/1.1 200 OK\r\n\r\n", "Y=v=1; T=z=2;" } << false;
        QTest::newRow("no cookies")
            << QList<QByteArray> { "HTTP/1.1 403 Forbidden\r\n\r\n" } << false;
    }
    void loginReplyInPieces()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, accepted);
        ScriptedPeer peer;
        peer.replyPieces = pieces;
        WSock sock;
        Recorder rec(&sock);
        QSignalSpy errors(&sock, &WSock::Error);
        // Accepted rows only need logIn to succeed; the checks below are for refused ones.
        if (accepted) {
            QVERIFY(logIn(sock, peer));
            return;
        }
        QVERIFY(!logIn(sock, peer));
        // The \r\n in the error text is logged as escaped characters, not as line breaks.
        QCOMPARE(rec.lines,
            QStringList { "Error\tInvalid cookie returned by server.\\r\\n\\r\\nPossibly Invalid "
                          "Username/Password Combination." });
        // A failed cookie parse leaves LoginCookies set to the text Invalid, no chat packet is
        // sent and the control returns to Closed.
        QCOMPARE(sock.LoginCookies(), QStringLiteral("Invalid"));
        QVERIFY(!sock.isConnected());
        QCOMPARE(sock.stage(), WSock::Stage::Closed);
        QVERIFY(peer.packets.isEmpty());
    }

    // When the headers never end and the peer keeps the connection open, the 100 ms login-reply
    // timeout ends the wait and the cookies already received are used.
    void loginReplyThatNeverEndsItsHeaders()
    {
        ScriptedPeer peer;
        peer.replyPieces = { "HTTP/1.1 200 OK\r\nSet-Cookie: Y=v=9; \r\nSet-Cookie: T=z=8;" };
        peer.closeAfterReply = false;
        WSock sock;
        sock.setLoginReplyTimeout(100);
        QVERIFY(logIn(sock, peer));
        // The values from the two Set-Cookie headers are joined with "; " and the trailing
        // separators are dropped, giving "Y=v=9; T=z=8".
        QCOMPARE(sock.LoginCookies(), QStringLiteral("Y=v=9; T=z=8"));
    }

    // ychtConnect while online performs a whole new login, with a second HTTP request and a second
    // login packet. The Recorder, attached after the first login, sees a single Connected(true).
    void secondConnectWhileOnline()
    {
        ScriptedPeer peer;
        WSock sock;
        QVERIFY(logIn(sock, peer));
        Recorder rec(&sock);
        QSignalSpy connected(&sock, &WSock::Connected);
        sock.ychtConnect();
        QVERIFY(connected.wait(5000));
        QCOMPARE(rec.lines, QStringList { "Connected\ttrue" });
        QCOMPARE(peer.requests.size(), 2);
        QCOMPARE(peer.packets.size(), 2);
    }

    void peerCloseWhileOnline()
    {
        ScriptedPeer peer;
        WSock sock;
        QVERIFY(logIn(sock, peer));
        Recorder rec(&sock);
        QSignalSpy connected(&sock, &WSock::Connected);
        // The last packet's bytes, held for their rest, go out before the close is reported.
        QByteArray p = Ycht::BuildPacket(70, "bye");
        // Changes the length byte so the packet is held waiting for more bytes when the peer
        // closes. The close must still deliver its Away before Connected(false).
        p[14] = '\x10';
        peer.sendChat(p);
        peer.chatConn->disconnectFromHost();
        QVERIFY(connected.wait(5000));
        QCOMPARE(rec.lines, (QStringList { "Away\tbye", "Connected\tfalse" }));
        QVERIFY(!sock.isConnected());
        QCOMPARE(sock.stage(), WSock::Stage::Closed);
    }

    // A type 2 logout reports the error and Connected(false), but the TCP connection stays open
    // and the stage stays at ChatLeg.
    void serverLogoutLeavesSocketOpen()
    {
        ScriptedPeer peer;
        WSock sock;
        QVERIFY(logIn(sock, peer));
        Recorder rec(&sock);
        QSignalSpy connected(&sock, &WSock::Connected);
        peer.sendChat(Ycht::BuildPacket(2, "Logged in elsewhere"));
        QVERIFY(connected.wait(5000));
        QCOMPARE(rec.lines, (QStringList { "Error\tLogged in elsewhere", "Connected\tfalse" }));
        QVERIFY(sock.isConnected());
        QCOMPARE(sock.stage(), WSock::Stage::ChatLeg);
    }

    void closeRaisesConnectedFalse()
    {
        ScriptedPeer peer;
        WSock sock;
        QVERIFY(logIn(sock, peer));
        Recorder rec(&sock);
        // ychtClose emits Connected(false) before it returns. The peer later sees the chat
        // connection close, and no further event follows.
        sock.ychtClose();
        QCOMPARE(rec.lines, QStringList { "Connected\tfalse" });
        QVERIFY(!sock.isConnected());
        QCOMPARE(sock.stage(), WSock::Stage::Closed);
        QSignalSpy closed(&peer, &ScriptedPeer::chatClosed);
        QVERIFY(closed.wait(5000));
        QCOMPARE(rec.lines.size(), 1);
    }

    // Nothing listens on the login or on the chat port: Error at once, long before the answer
    // deadline, naming the server, its host and port, and the reason; then nothing more.
    void refusedConnectionEndsInError_data()
    {
        QTest::addColumn<bool>("chatLeg");
        QTest::newRow("login server") << false;
        QTest::newRow("chat server") << true;
    }
    void refusedConnectionEndsInError()
    {
        QFETCH(bool, chatLeg);
        quint16 port;
        {
            // Listening on port 0 gets a free port. Closing the probe at the end of the scope
            // leaves nothing listening there, so connects to it are refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        const QString dead = QStringLiteral("127.0.0.1:%1").arg(port);
        ScriptedPeer peer;
        WSock sock;
        Recorder rec(&sock);
        // Only one leg points at the dead port, and the other goes to the peer.
        sock.setServer_Login(chatLeg ? peer.loginServer() : dead);
        sock.setServer_Chat(chatLeg ? dead : peer.chatServer());
        sock.setLogin_Username(QStringLiteral("natterly"));
        QSignalSpy errors(&sock, &WSock::Error);
        QElapsedTimer took;
        took.start();
        sock.ychtConnect();
        QVERIFY(errors.wait(5000));
        // The refusal must be reported well before the 5000 ms wait runs out.
        QVERIFY(took.elapsed() < 5000);
        const QString expected = WSock::connectFailedText(
            chatLeg, QStringLiteral("127.0.0.1"), port, QStringLiteral("Connection refused"));
        QCOMPARE(rec.lines, QStringList { QStringLiteral("Error\t") + expected });
        QVERIFY(expected.contains(dead));
        QVERIFY(expected.contains(chatLeg ? QLatin1String("chat") : QLatin1String("login")));
        QCOMPARE(sock.lastErrorKind(), WSock::ErrorKind::ConnectFailed);
        QVERIFY(WSock::isTemporary(sock.lastErrorKind()));
        QVERIFY(!sock.isConnected());
        // The login request reaches the peer only when the chat leg is the one that fails.
        QCOMPARE(peer.requests.size(), chatLeg ? 1 : 0);
        // The answer deadline does not add a second report.
        sock.setAnswerTimeout(100);
        QVERIFY(!errors.wait(400));
        QCOMPARE(rec.lines.size(), 1);
    }

    // Only a login server that answered in full and turned the credentials down refuses the
    // login; a reply that broke off or a server that cannot log in now is a passing failure.
    void loginReplyVerdict_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("closeAfterReply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<WSock::ErrorKind>("kind");
        const auto refused = WSock::ErrorKind::LoginRefused;
        const auto unavailable = WSock::ErrorKind::LoginUnavailable;
        const auto cut = WSock::ErrorKind::LoginCut;
        // The body "nope\n" is exactly the 5 bytes its Content-Length states.
        const QByteArray body = "Content-Length: 5\r\n\r\nnope\n";
        QTest::newRow("401") << QList<QByteArray> { "HTTP/1.1 401 Unauthorized\r\n" + body } << true
                             << WSock::LoginFailedText << refused;
        QTest::newRow("403") << QList<QByteArray> { "HTTP/1.0 403 Forbidden\r\n\r\n" } << true
                             << WSock::LoginFailedText << refused;
        // A 200 reply without cookies is treated as turned-down credentials, the same as 401 and
        // 403.
        QTest::newRow("success without cookies")
            << QList<QByteArray> { "HTTP/1.1 200 OK\r\n" + body } << true << WSock::LoginFailedText
            << refused;
        QTest::newRow("503") << QList<QByteArray> { "HTTP/1.1 503 Service Unavailable\r\n" + body }
                             << true
                             << WSock::loginUnavailableText("HTTP/1.1 503 Service Unavailable")
                             << unavailable;
        QTest::newRow("500") << QList<QByteArray> { "HTTP/1.1 500 Oops\r\n\r\n" } << true
                             << WSock::loginUnavailableText("HTTP/1.1 500 Oops") << unavailable;
        // Bare LF line ends are accepted, and the status line is quoted without its line ending.
        QTest::newRow("429 with LF line ends")
            << QList<QByteArray> { "HTTP/1.1 429 Too Many Requests\n\n" } << true
            << WSock::loginUnavailableText("HTTP/1.1 429 Too Many Requests") << unavailable;
        // A first line that is not an HTTP status makes the quoted status empty.
        QTest::newRow("not HTTP") << QList<QByteArray> { "hello there\r\n\r\n" } << true
                                  << WSock::loginUnavailableText(QString()) << unavailable;
        // Whether the peer closes or stays silent, headers that never end count as a cut reply,
        // even when the status was 401.
        QTest::newRow("cut before the headers end, closed")
            << QList<QByteArray> { "HTTP/1.1 200 OK\r\nSet-Cookie: Y=v=1; pa" } << true
            << WSock::LoginCutText << cut;
        QTest::newRow("cut before the headers end, left open")
            << QList<QByteArray> { "HTTP/1.1 401 Unauthorized\r\nContent-" } << false
            << WSock::LoginCutText << cut;
    }
    void loginReplyVerdict()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, closeAfterReply);
        QFETCH(QString, error);
        QFETCH(WSock::ErrorKind, kind);
        ScriptedPeer peer;
        peer.replyPieces = pieces;
        peer.closeAfterReply = closeAfterReply;
        WSock sock;
        // The short login-reply timeout lets the row that leaves the connection open reach its
        // verdict.
        sock.setLoginReplyTimeout(100);
        Recorder rec(&sock);
        QSignalSpy errors(&sock, &WSock::Error);
        QVERIFY(!logIn(sock, peer));
        QCOMPARE(rec.lines.size(), 1);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.constFirst().constFirst().toString(), error);
        QCOMPARE(sock.lastErrorKind(), kind);
        // LoginRefused is the only kind in this table that is not temporary.
        QCOMPARE(WSock::isTemporary(kind), kind != WSock::ErrorKind::LoginRefused);
        QVERIFY(!sock.isConnected());
        QVERIFY(peer.packets.isEmpty());
    }

    // A leg of the login that gets no answer ends, in time, with Error and a closed socket.
    void answerDeadline_data()
    {
        QTest::addColumn<QString>("silent");
        QTest::addColumn<QString>("error");
        QTest::newRow("login server reads and never answers")
            << QStringLiteral("login") << WSock::LoginTimeoutText;
        // The port takes connections into its backlog but nobody ever takes them from it. A
        // port that nobody listens on is refused at once (refusedConnectionEndsInError).
        QTest::newRow("login server never takes the connection")
            << QStringLiteral("nobody") << WSock::LoginTimeoutText;
        QTest::newRow("chat server never accepts the login")
            << QStringLiteral("chat") << WSock::ChatTimeoutText;
    }
    void answerDeadline()
    {
        QFETCH(QString, silent);
        QFETCH(QString, error);
        ScriptedPeer peer;
        // The login peer reads the request but sends nothing and keeps the connection open.
        if (silent == QLatin1String("login")) {
            peer.replyPieces.clear();
            peer.closeAfterReply = false;
        }
        // The chat peer ignores the login packet only in the "chat" row.
        peer.acceptLogin = silent != QLatin1String("chat");
        WSock sock;
        Recorder rec(&sock);
        sock.setAnswerTimeout(200);
        sock.setServer_Login(peer.loginServer());
        // Declared outside the if so that, in the "nobody" row, it keeps listening without ever
        // accepting for the whole test.
        QTcpServer probe;
        if (silent == QLatin1String("nobody")) {
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            sock.setServer_Login(QStringLiteral("127.0.0.1:%1").arg(probe.serverPort()));
        }
        sock.setServer_Chat(peer.chatServer());
        sock.setLogin_Username(QStringLiteral("natterly"));
        sock.setLogin_Password(QStringLiteral("pw"));
        QSignalSpy errors(&sock, &WSock::Error);
        QSignalSpy chatClosed(&peer, &ScriptedPeer::chatClosed);
        sock.ychtConnect();
        QVERIFY(errors.wait(5000));
        QCOMPARE(rec.lines, QStringList { QStringLiteral("Error\t") + error });
        QCOMPARE(sock.lastErrorKind(), WSock::ErrorKind::NoAnswer);
        QVERIFY(!sock.isConnected());
        // In the chat row the login packet did arrive, and the control must then close the chat
        // connection.
        if (silent == QLatin1String("chat")) {
            QCOMPARE(peer.packets.size(), 1);
            QVERIFY(chatClosed.wait(5000));
        }
        // Over and done: nothing more comes of it.
        QVERIFY(!errors.wait(400));
        QCOMPARE(rec.lines.size(), 1);
    }

    // Once the login is answered, the 300 ms deadline passing (the test waits 700 ms) raises
    // nothing and leaves the control connected.
    void answerDeadlineSparesAnAnsweredLogin()
    {
        ScriptedPeer peer;
        WSock sock;
        sock.setAnswerTimeout(300);
        QVERIFY(logIn(sock, peer));
        Recorder rec(&sock);
        QSignalSpy errors(&sock, &WSock::Error);
        QVERIFY(!errors.wait(700));
        QVERIFY(sock.isConnected());
        QVERIFY(rec.lines.isEmpty());
    }

    // A handler that logs in again from the deadline's Error keeps its new attempt.
    void answerDeadlineHandlerMayStartAgain()
    {
        ScriptedPeer peer;
        peer.acceptLogin = false;
        WSock sock;
        sock.setAnswerTimeout(200);
        sock.setServer_Login(peer.loginServer());
        sock.setServer_Chat(peer.chatServer());
        sock.setLogin_Username(QStringLiteral("natterly"));
        int errors = 0;
        // The first Error, from the deadline, starts a new login with acceptance switched on. That
        // attempt must succeed rather than be cancelled by the expired one.
        connect(&sock, &WSock::Error, this, [&] {
            if (++errors == 1) {
                peer.acceptLogin = true;
                sock.ychtConnect();
            }
        });
        QSignalSpy connected(&sock, &WSock::Connected);
        sock.ychtConnect();
        QVERIFY(connected.wait(5000));
        QCOMPARE(connected.constFirst().constFirst().toBool(), true);
        QCOMPARE(errors, 1);
        QVERIFY(sock.isConnected());
    }

    void quietSessionPings()
    {
        ScriptedPeer peer;
        WSock sock;
        // A 100 ms keep-alive sends a ping soon after a quiet login, so the first packet seen is a
        // ping.
        sock.setKeepAliveInterval(100);
        QVERIFY(logIn(sock, peer));
        QSignalSpy seen(&peer, &ScriptedPeer::packetSeen);
        QVERIFY(seen.wait(5000));
        QCOMPARE(seen.constFirst().constFirst().value<quint8>(), Ycht::TypePing);
        QCOMPARE(peer.packets.constLast().payload, QByteArray());
        // None after the control closes.
        sock.ychtClose();
        QSignalSpy closed(&peer, &ScriptedPeer::chatClosed);
        QVERIFY(closed.wait(5000));
        // The count is taken after the peer has seen the close, and no packet may follow within
        // 300 ms.
        const qsizetype count = peer.packets.size();
        QVERIFY(!seen.wait(300));
        QCOMPARE(peer.packets.size(), count);
    }

    void passwordNeverLogged()
    {
        messagesSeen.clear();
        // Every log message during a login and close is collected.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        {
            ScriptedPeer peer;
            WSock sock;
            const bool ok = logIn(sock, peer);
            sock.ychtClose();
            // The previous handler is restored before QVERIFY, because a failing QVERIFY returns
            // at once and would leave captureMessages installed.
            qInstallMessageHandler(previous);
            QVERIFY(ok);
        }
        // Checks for the raw password fragment in every collected message and prints the offending
        // one on failure.
        for (const QString &m : std::as_const(messagesSeen))
            QVERIFY2(!m.contains(QLatin1String("ss&word")), qPrintable(m));
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed. The moc include is required because
// tst_WSock is declared with Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(tst_WSock)
#include "tst_wsock.moc"
