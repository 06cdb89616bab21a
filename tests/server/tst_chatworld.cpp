/*
 * Tests ChatWorld's room and message rules with no network between the world and its members.
 * FakeMember takes each packet the world sends, checks its framing and turns it into a one-line
 * description. It appends that line to a list all members share, so the list shows who heard what
 * in delivery order. Rig builds a world whose clock and log belong to the test, adds alice, bobby
 * and carol, and turns short step strings into packets through run. A table of step sequences
 * checks what was heard in the last step. Other tests cover topics, rooms emptying, members
 * leaving, local members, log summaries and teardown.
 */
#include "server/chatworld.h"

#include "core/ansi.h"
#include "server/serverwire.h"
#include "ycht/ychtcodec.h"
#include "ycht/ychtprotocol.h"

#include <QTest>

#include <memory>

using namespace ServerWire;
using namespace Ycht;

namespace {

// A member that writes what it receives, one line per packet, into a log shared with the
// others ("bobby: pm alice>bobby: hi"), in the order the packets reached them.
class FakeMember : public ChatWorld::Member
{
public:
    explicit FakeMember(QStringList *heard)
        : m_heard(heard)
    { }

protected:
    void deliver(const QByteArray &packet) override
    {
        QString event;
        // A packet whose marker or announced length does not match its size becomes "broken
        // packet". No expected line contains that, so any framing error fails the comparison.
        if (!packet.startsWith(PacketMarker)
            || AnnouncedLength(packet) != quint32(packet.size() - HeaderSize)) {
            event = QStringLiteral("broken packet");
        } else {
            event = describe(quint8(packet.at(TypeOffset)), SplitFields(packet.mid(HeaderSize)));
        }
        m_heard->append(name() + QStringLiteral(": ") + event);
    }

private:
    static QString describe(quint8 type, const QList<QByteArray> &f)
    {
        QStringList t;
        for (const QByteArray &field : f)
            t.append(Ansi::toText(field));
        // Fields are padded to five so the t[...] lookups below stay in range for packets with
        // fewer fields.
        while (t.size() < 5)
            t.append(QString());
        switch (type) {
        case TypeJoin: {
            // A join packet with a single field is a refusal carrying its reason in that field. A
            // real join carries the room, topic and user list fields.
            if (f.size() == 1)
                return QStringLiteral("refused: ") + t[0];
            QStringList names;
            // The user list field is split into names, which are joined with commas, e.g. "join
            // Lounge [] alice,bobby".
            for (const QByteArray &n : userListNames(f.value(JoinUserListField)))
                names.append(Ansi::toText(n));
            return QStringLiteral("join %1 [%2] %3")
                .arg(t[JoinRoomField], t[JoinTopicField], names.join(QLatin1Char(',')));
        }
        case TypeLeave:
            return QStringLiteral("leave %1 %2").arg(t[0], t[1]);
        case TypeMessage:
            return QStringLiteral("say %1 %2: %3").arg(t[0], t[1], t[2]);
        case TypeEmote:
            return QStringLiteral("emote %1 %2: %3").arg(t[0], t[1], t[2]);
        case TypePrivateMessage:
            return QStringLiteral("pm %1>%2: %3").arg(t[0], t[1], t[2]);
        case TypeAway:
            return QStringLiteral("notice ") + t[0];
        case TypeInvite:
            return QStringLiteral("invite %1 | %2 | %3").arg(t[0], t[1], t[2]);
        default:
            // Any other type shows as its number, which matches no expected line.
            return QStringLiteral("type %1").arg(type);
        }
    }

    QStringList *m_heard;
};

// A world with its clock and log in the test's hands, and alice, bobby and carol online.
struct Rig
{
    // Both lambdas capture this, so the world reads rig.now whenever it asks the time and its log
    // lines land in rig.log. Changing now moves the world's clock.
    explicit Rig(ChatWorld::Rules rules = {})
        : world(std::make_unique<ChatWorld>(
            rules, [this] { return now; }, [this](const QString &line) { log.append(line); }))
    {
        // Each FakeMember shares heard, and the vector keeps them alive for as long as the Rig.
        for (const char *name : { "alice", "bobby", "carol" }) {
            members.push_back(std::make_unique<FakeMember>(&heard));
            world->addClient(members.back().get(), QString::fromLatin1(name));
        }
    }

    // Linear lookup by name; null when no member matches.
    FakeMember *member(const QString &name) const
    {
        for (const auto &m : members) {
            if (m->name() == name)
                return m.get();
        }
        return nullptr;
    }

    // "alice cmd join Lounge", "alice say Lounge|hello": the member, the packet's kind, and its
    // payload with '|' for the field separator and "\0" for a NUL byte.
    void run(const QString &step)
    {
        // The first word is the member, the second the kind, and the rest is joined back with
        // blanks as the payload. So "alice say Lounge|hello" becomes a TypeMessage from alice
        // whose payload is Lounge, byte 0x01, hello.
        const QStringList parts = step.split(QLatin1Char(' '));
        static const QHash<QString, quint8> Types = {
            { QStringLiteral("cmd"), TypeCommand },
            { QStringLiteral("say"), TypeMessage },
            { QStringLiteral("emote"), TypeEmote },
            { QStringLiteral("ping"), TypePing },
            { QStringLiteral("login"), TypeLogin },
        };
        QByteArray payload = Ansi::toBytes(parts.mid(2).join(QLatin1Char(' ')));
        payload.replace('|', '\x01');
        // The step text holds a backslash followed by a zero, not a NUL, so those two bytes are
        // swapped for one NUL byte here.
        payload.replace(QByteArrayLiteral("\\0"), QByteArray(1, '\0'));
        world->submit(member(parts.at(0)), Types.value(parts.at(1)), payload);
    }

    qint64 now = 0;
    QStringList log;
    QStringList heard;
    // The members outlive the world, as the sessions of a server do.
    std::vector<std::unique_ptr<FakeMember>> members;
    // Declared after members, so it is destroyed before them, the order the comment above relies
    // on.
    std::unique_ptr<ChatWorld> world;
};

// Only the room capacity and topics vary between tests; the other rules keep their defaults.
ChatWorld::Rules rulesWith(int capacity, const QHash<QString, QString> &topics = {})
{
    ChatWorld::Rules rules;
    rules.roomCapacity = capacity;
    rules.topics = topics;
    return rules;
}

} // namespace

class tst_ChatWorld : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The steps run in order; what every member received during the last step, in order.
    void rules_data()
    {
        // capacity goes to rulesWith for each row. heard lists, in delivery order, only what
        // arrived during the final step.
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("heard");

        const QString aliceIn = QStringLiteral("alice cmd join Lounge");
        const QString bobbyIn = QStringLiteral("bobby cmd join Lounge");
        const QString carolInGarden = QStringLiteral("carol cmd join Garden");
        // One character over MaxRoomName; the join that uses it must produce nothing.
        const QString tooLongRoom = QString(MaxRoomName + 1, QLatin1Char('r'));

        QTest::newRow("a join of an empty room lists the joiner")
            << 50 << QStringList { aliceIn } << QStringList { "alice: join Lounge [] alice" };
        QTest::newRow("the room hears the newcomer, the newcomer hears the room in order")
            << 50 << QStringList { aliceIn, bobbyIn }
            << QStringList { "alice: join Lounge [] bobby", "bobby: join Lounge [] alice,bobby" };
        QTest::newRow("a room in other letters is the same room, named as it was first")
            << 50 << QStringList { aliceIn, "bobby cmd join LOUNGE" }
            << QStringList { "alice: join Lounge [] bobby", "bobby: join Lounge [] alice,bobby" };
        QTest::newRow("a join of one's own room lists it again to oneself alone")
            << 50 << QStringList { aliceIn, bobbyIn, "bobby cmd join lounge" }
            << QStringList { "bobby: join Lounge [] alice,bobby" };
        QTest::newRow("a join elsewhere leaves the room first: one room at a time")
            << 50 << QStringList { aliceIn, bobbyIn, "bobby cmd join Garden" }
            << QStringList { "alice: leave Lounge bobby", "bobby: join Garden [] bobby" };
        QTest::newRow("the verb in any letter case")
            << 50 << QStringList { "alice cmd JOIN Lounge" }
            << QStringList { "alice: join Lounge [] alice" };
        QTest::newRow("a room name too long is no join")
            << 50 << QStringList { "alice cmd join " + tooLongRoom } << QStringList {};
        QTest::newRow("a command without its argument is dropped")
            << 50 << QStringList { "alice cmd join" } << QStringList {};
        QTest::newRow("an unknown verb is dropped")
            << 50 << QStringList { "alice cmd dance Lounge" } << QStringList {};
        QTest::newRow("pings ask for nothing")
            << 50 << QStringList { aliceIn, "alice ping Lounge|hi" } << QStringList {};
        QTest::newRow("a second login asks for nothing")
            << 50 << QStringList { aliceIn, "alice login bobby" } << QStringList {};

        // With capacity 2, alice and bobby fill Lounge. carol's join gets the refusal text in a
        // join packet of one field.
        QTest::newRow("a full room refuses a newcomer")
            << 2 << QStringList { aliceIn, bobbyIn, "carol cmd join Lounge" }
            << QStringList { "carol: refused: That room is full.  Try a similar room?" };
        QTest::newRow("a full room still lists itself to its member")
            << 2 << QStringList { aliceIn, bobbyIn, "bobby cmd join Lounge" }
            << QStringList { "bobby: join Lounge [] alice,bobby" };
        // carol is in Garden when she is refused. Her message there still reaches Garden, which
        // shows she kept her room.
        QTest::newRow("one who is refused stays where it was")
            << 2
            << QStringList { aliceIn, bobbyIn, carolInGarden, "carol cmd join Lounge",
                   "carol say Garden|still here" }
            << QStringList { "carol: say Garden carol: still here" };

        // carol is in Garden, so she hears nothing of the Lounge message.
        QTest::newRow("room text reaches every member, the sender too")
            << 50 << QStringList { aliceIn, bobbyIn, carolInGarden, "alice say Lounge|hello" }
            << QStringList { "alice: say Lounge alice: hello", "bobby: say Lounge alice: hello" };
        QTest::newRow("room text names the room as it is, whatever letters the sender used")
            << 50 << QStringList { aliceIn, bobbyIn, "bobby say LOUNGE|hi" }
            << QStringList { "alice: say Lounge bobby: hi", "bobby: say Lounge bobby: hi" };
        QTest::newRow("an emote reaches the room as an emote")
            << 50 << QStringList { aliceIn, "alice emote Lounge|waves" }
            << QStringList { "alice: emote Lounge alice: waves" };
        QTest::newRow("room text into another room is dropped")
            << 50 << QStringList { aliceIn, carolInGarden, "alice say Garden|psst" }
            << QStringList {};
        QTest::newRow("room text from no room is dropped")
            << 50 << QStringList { carolInGarden, "alice say Garden|psst" } << QStringList {};
        // The step has no '|', so the payload has no 0x01 separator between the room and the text.
        QTest::newRow("room text without a separator is dropped")
            << 50 << QStringList { aliceIn, "alice say Lounge hello" } << QStringList {};
        QTest::newRow("room text with a NUL is dropped")
            << 50 << QStringList { aliceIn, "alice say Lounge|a\\0b" } << QStringList {};

        // Everything after the name is the message, blanks included.
        QTest::newRow("tell reaches the user alone")
            << 50 << QStringList { aliceIn, bobbyIn, "alice cmd tell bobby hi there" }
            << QStringList { "bobby: pm alice>bobby: hi there" };
        QTest::newRow("tell in other letters names the user as they are")
            << 50 << QStringList { "alice cmd tell BOBBY hi" }
            << QStringList { "bobby: pm alice>bobby: hi" };
        QTest::newRow("tell reaches a user in no room")
            << 50 << QStringList { aliceIn, "alice cmd tell carol hi" }
            << QStringList { "carol: pm alice>carol: hi" };
        // nobody is a valid name held by no one, so the sender gets a notice. x in the next row is
        // too short and is dropped without one.
        QTest::newRow("tell to an absent user is a notice to the sender")
            << 50 << QStringList { "alice cmd tell nobody hi" }
            << QStringList { "alice: notice nobody is not online." };
        QTest::newRow("tell to an invalid name is dropped")
            << 50 << QStringList { "alice cmd tell x hi" } << QStringList {};
        QTest::newRow("tell with a NUL is dropped")
            << 50 << QStringList { "alice cmd tell bobby a\\0b" } << QStringList {};

        // The invitee and the inviter both get the room and the inviter's name as extra fields,
        // and Carol is found as carol.
        QTest::newRow("invite: the invitee is asked, the inviter told")
            << 50 << QStringList { aliceIn, "alice cmd invite Carol" }
            << QStringList { "carol: invite alice invites you to join Lounge. | Lounge | alice",
                   "alice: invite carol has been invited to join this room. | Lounge | alice" };
        QTest::newRow("invite from no room is a notice")
            << 50 << QStringList { "alice cmd invite bobby" }
            << QStringList { "alice: notice You are in no room to invite bobby to." };
        QTest::newRow("invite of an absent user is a notice")
            << 50 << QStringList { aliceIn, "alice cmd invite nobody" }
            << QStringList { "alice: notice nobody is not online." };
        QTest::newRow("invite of an invalid name is dropped")
            << 50 << QStringList { aliceIn, "alice cmd invite a,b" } << QStringList {};

        // carol comes first in Garden's list, and alice joins after her.
        QTest::newRow("goto joins the user's room")
            << 50 << QStringList { carolInGarden, "alice cmd goto CAROL" }
            << QStringList { "carol: join Garden [] alice", "alice: join Garden [] carol,alice" };
        QTest::newRow("goto leaves one's room first")
            << 50 << QStringList { aliceIn, bobbyIn, carolInGarden, "alice cmd goto carol" }
            << QStringList { "bobby: leave Lounge alice", "carol: join Garden [] alice",
                   "alice: join Garden [] carol,alice" };
        QTest::newRow("goto a user in no room is a notice")
            << 50 << QStringList { "alice cmd goto carol" }
            << QStringList { "alice: notice carol is in no room." };
        QTest::newRow("goto an absent user is a notice")
            << 50 << QStringList { "alice cmd goto nobody" }
            << QStringList { "alice: notice nobody is not online." };
        // Capacity 1 and carol already in Garden, so alice's goto gets the refusal.
        QTest::newRow("goto into a full room is refused")
            << 1 << QStringList { carolInGarden, "alice cmd goto carol" }
            << QStringList { "alice: refused: That room is full.  Try a similar room?" };
    }
    void rules()
    {
        QFETCH(int, capacity);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, heard);
        Rig rig(rulesWith(capacity));
        // Clearing before each step leaves only the last step's deliveries in heard.
        for (const QString &step : std::as_const(steps)) {
            rig.heard.clear();
            rig.run(step);
        }
        QCOMPARE(rig.heard, heard);
    }

    void roomsAndTopics()
    {
        // The topic is keyed in lower case. The room first joined as LOUNGE still gets it and
        // keeps that spelling.
        Rig rig(rulesWith(50, { { QStringLiteral("lounge"), QStringLiteral("All welcome") } }));
        rig.run(QStringLiteral("alice cmd join LOUNGE"));
        rig.run(QStringLiteral("bobby cmd join Lounge"));
        rig.run(QStringLiteral("carol cmd join Garden"));
        QCOMPARE(rig.heard.constFirst(), QStringLiteral("alice: join LOUNGE [All welcome] alice"));
        QCOMPARE(rig.heard.constLast(), QStringLiteral("carol: join Garden [] carol"));
        QCOMPARE(rig.world->roomCount(), 2);
        QCOMPARE(rig.world->roomMembers(QStringLiteral("lounge")),
            (QStringList { QStringLiteral("alice"), QStringLiteral("bobby") }));
        // roomOf finds bobby through BOBBY and gives the room's spelling, LOUNGE.
        QCOMPARE(rig.world->roomOf(QStringLiteral("BOBBY")), QStringLiteral("LOUNGE"));

        // An empty room goes, topic and spelling with it.
        rig.run(QStringLiteral("alice cmd join Garden"));
        rig.run(QStringLiteral("bobby cmd join Garden"));
        // Lounge emptied when bobby left, so only Garden remains.
        QCOMPARE(rig.world->roomCount(), 1);
        QVERIFY(rig.world->roomMembers(QStringLiteral("Lounge")).isEmpty());
        rig.heard.clear();
        // Joining as lounge makes a new room with the new spelling, and the topic for its key
        // comes back. alice and bobby hear carol leave Garden first.
        rig.run(QStringLiteral("carol cmd join lounge"));
        QCOMPARE(rig.heard,
            (QStringList { QStringLiteral("alice: leave Garden carol"),
                QStringLiteral("bobby: leave Garden carol"),
                QStringLiteral("carol: join lounge [All welcome] carol") }));
    }

    void aMemberWhoGoesLeavesItsRoom()
    {
        Rig rig;
        rig.run(QStringLiteral("alice cmd join Lounge"));
        rig.run(QStringLiteral("bobby cmd join Lounge"));
        FakeMember *bobby = rig.member(QStringLiteral("bobby"));
        rig.heard.clear();
        // Removal sends the room a leave and clears the member's room name, and the world counts
        // two members left.
        rig.world->removeMember(bobby);
        QCOMPARE(rig.heard, QStringList { QStringLiteral("alice: leave Lounge bobby") });
        QVERIFY(!rig.world->isOnline(QStringLiteral("bobby")));
        QVERIFY(bobby->roomName().isEmpty());
        QCOMPARE(rig.world->memberCount(), 2);

        // Gone means gone: what it sends does nothing, and a tell to it is a notice.
        rig.heard.clear();
        // Nothing bobby sends after removal is heard, and a second removeMember of him changes
        // nothing. Lounge, with alice, stays the one room.
        rig.run(QStringLiteral("bobby say Lounge|still here?"));
        rig.run(QStringLiteral("bobby cmd join Garden"));
        rig.world->removeMember(bobby);
        QVERIFY(rig.heard.isEmpty());
        QCOMPARE(rig.world->roomCount(), 1);
        rig.run(QStringLiteral("alice cmd tell bobby hi"));
        QCOMPARE(rig.heard, QStringList { QStringLiteral("alice: notice bobby is not online.") });

        // The last one out takes the room with it.
        rig.world->removeMember(rig.member(QStringLiteral("alice")));
        QCOMPARE(rig.world->roomCount(), 0);
    }

    void localMemberNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        QTest::newRow("a free name") << QStringLiteral("dora") << true;
        QTest::newRow("a name online") << QStringLiteral("alice") << false;
        QTest::newRow("a name online in other letters") << QStringLiteral("ALICE") << false;
        QTest::newRow("a reserved name") << QStringLiteral("Robot") << false;
        QTest::newRow("too short") << QStringLiteral("d") << false;
        QTest::newRow("with a blank") << QStringLiteral("do ra") << false;
        QTest::newRow("too long") << QString(MaxUserName + 1, QLatin1Char('d')) << false;
    }
    void localMemberNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, added);
        ChatWorld::Rules rules;
        // The reserved test gets the name's key, so comparing it with nameKey of robot reserves
        // Robot in any letter case.
        rules.reserved = [](const QString &key) { return key == nameKey(QStringLiteral("robot")); };
        Rig rig(rules);
        FakeMember local(&rig.heard);
        // A name online in any letter case, a reserved name or a malformed one is refused, and the
        // world is left as it was.
        QCOMPARE(rig.world->addLocalMember(&local, name), added);
        QCOMPARE(rig.world->isLocalMember(name), added);
        // Three members from the rig, plus the local one when it was added.
        QCOMPARE(rig.world->memberCount(), added ? 4 : 3);
        // The one who had the name keeps it.
        QVERIFY(!rig.world->isLocalMember(QStringLiteral("alice")));
        QCOMPARE(rig.world->member(QStringLiteral("alice")), rig.member(QStringLiteral("alice")));
        if (added) {
            // Local members are logged as simulated, both at login and at removal.
            QCOMPARE(rig.log.constLast(), QStringLiteral("login of %1 (simulated)").arg(name));
            rig.world->removeMember(&local);
            QCOMPARE(
                rig.log.constLast(), QStringLiteral("disconnection of %1 (simulated)").arg(name));
        }
    }

    // A member hopping between rooms costs the log twenty lines a minute and then a summary.
    void joinsAndLeavesOfOneMemberAreSummarised()
    {
        Rig rig;
        // Thirty alternating joins: the first is one join, and each later one is a leave plus a
        // join, so 1 + 29 × 2 = 59 events. Twenty are logged, which leaves 39 for the summary.
        for (int i = 0; i < 30; ++i)
            rig.run(i % 2 ? QStringLiteral("alice cmd join Garden")
                          : QStringLiteral("alice cmd join Lounge"));
        QCOMPARE(rig.log.size(), 20);
        QCOMPARE(rig.log.constFirst(), QStringLiteral("alice joined Lounge"));
        // Within the same minute no summary is due, so it returns false and logs nothing.
        QVERIFY(!rig.world->logDueSummaries());
        QCOMPARE(rig.log.size(), 20);
        // A minute later the summary is due and is written as one line.
        rig.now += 60 * 1000;
        rig.world->logDueSummaries();
        QCOMPARE(rig.log.size(), 21);
        QCOMPARE(rig.log.constLast(), QStringLiteral("log: 39 joins and leaves of alice left out"));

        // What is left out when a member goes is summed up as it goes.
        for (int i = 0; i < 30; ++i)
            rig.run(i % 2 ? QStringLiteral("alice cmd join Lounge")
                          : QStringLiteral("alice cmd join Garden"));
        // Removing alice writes her pending summary at once, without waiting for the minute.
        rig.world->removeMember(rig.member(QStringLiteral("alice")));
        QCOMPARE(rig.log.constLast(), QStringLiteral("log: 39 joins and leaves of alice left out"));
    }

    // Members kept by others outlive the world; they forget their rooms.
    void membersOutliveTheWorld()
    {
        Rig rig;
        rig.run(QStringLiteral("alice cmd join Lounge"));
        FakeMember *alice = rig.member(QStringLiteral("alice"));
        QCOMPARE(alice->roomName(), QStringLiteral("Lounge"));
        // Destroying the world clears alice's room name while the Rig still owns her.
        rig.world.reset();
        QVERIFY(alice->roomName().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ChatWorld)
#include "tst_chatworld.moc"
