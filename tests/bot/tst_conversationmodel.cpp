/*
 * Tests ConversationModel, a two-column table of users and their last response time, kept in order
 * of first contact. FindOrAddConversation gives a user's 1-based position and adds a row only for
 * a name not yet present, matched exactly, case included. touch sets a row's shown time and its
 * millisecond stamp. ExpireConversations removes rows idle for more than 60000 ms, each with its
 * own rowsRemoved. A seeded random run checks all of this against plain walks over a parallel
 * list.
 */
#include "bot/conversationmodel.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

class tst_conversationmodel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headers();
    void findOrAddKeepsOrderOfFirstContact();
    void namesCompareExactly();
    void touchSetsLastResponse();
    void expiry_data();
    void expiry();
    void expiryTestsEachRowOnce();
    void indexesAnswerAsTheWalk();
};

namespace {

// Column 0 of each row, in row order.
QStringList users(const ConversationModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0)).toString();
    return out;
}

} // namespace

void tst_conversationmodel::headers()
{
    ConversationModel model;
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Username"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Last RSP"));
}

void tst_conversationmodel::findOrAddKeepsOrderOfFirstContact()
{
    ConversationModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Positions are 1-based: the first user is 1, and finding bob again returns 1 and inserts
    // nothing.
    QCOMPARE(model.FindOrAddConversation("bob", "10:00", 1000), 1);
    QCOMPARE(model.FindOrAddConversation("carol", "10:01", 2000), 2);
    QCOMPARE(model.FindOrAddConversation("bob", "10:02", 3000), 1);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(users(model), QStringList({ "bob", "carol" }));
    // Finding leaves the time alone; the answer sets it.
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString("10:00"));
    QCOMPARE(model.conversations().at(0).lastResponseMs, 1000);
}

void tst_conversationmodel::namesCompareExactly()
{
    ConversationModel model;
    // Bob, bob and bob with a trailing blank are three separate users.
    QCOMPARE(model.FindOrAddConversation("Bob", "10:00", 0), 1);
    QCOMPARE(model.FindOrAddConversation("bob", "10:00", 0), 2);
    QCOMPARE(model.FindOrAddConversation("bob ", "10:00", 0), 3);
    QCOMPARE(model.count(), 3);
}

void tst_conversationmodel::touchSetsLastResponse()
{
    ConversationModel model;
    model.FindOrAddConversation("bob", "10:00", 0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // touch takes the 1-based position, so 1 updates row 0, column 1.
    model.touch(1, "10:05", 300000);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 1));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString("10:05"));
    QCOMPARE(model.conversations().at(0).lastResponseMs, 300000);

    // Positions 0 and 2 lie outside the single row and are ignored without a signal.
    model.touch(0, "x", 1);
    model.touch(2, "x", 1);
    QCOMPARE(changed.size(), 1);
}

void tst_conversationmodel::expiry_data()
{
    QTest::addColumn<qint64>("idleMs");
    QTest::addColumn<bool>("stays");

    QTest::newRow("just answered") << qint64(0) << true;
    // An idle time of exactly 60000 ms stays; only more than that expires.
    QTest::newRow("exactly 60 s") << qint64(60000) << true;
    QTest::newRow("60.001 s") << qint64(60001) << false;
    QTest::newRow("61 s") << qint64(61000) << false;
}

void tst_conversationmodel::expiry()
{
    QFETCH(qint64, idleMs);
    ConversationModel model;
    const qint64 start = 5000000;
    model.FindOrAddConversation("bob", "23:59", start);
    model.ExpireConversations(start + idleMs);
    QTEST(model.count() == 1, "stays");
}

void tst_conversationmodel::expiryTestsEachRowOnce()
{
    ConversationModel model;
    model.FindOrAddConversation("a", "", 0);
    model.FindOrAddConversation("b", "", 0);
    model.FindOrAddConversation("c", "", 50000);
    model.FindOrAddConversation("d", "", 0);
    model.FindOrAddConversation("e", "", 90000);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // At 110000, rows a, b and d are idle 110000 ms and leave, c is idle 60000 and stays, e 20000;
    // b follows a, so removing a must not skip it, and three signals mean one per row.
    model.ExpireConversations(110000);
    QCOMPARE(users(model), QStringList({ "c", "e" }));
    QCOMPARE(removed.size(), 3);

    model.clear();
    QCOMPARE(model.count(), 0);
}

// The hash of names and the index by time give the answers of the walks over the rows: the
// position found or added (names exact, case included), the rows an expiry pass removes and
// their order, on a clock that moves forward and, now and then, back.
void tst_conversationmodel::indexesAnswerAsTheWalk()
{
    struct Row
    {
        QString user;
        qint64 ms;
    };
    const QStringList pool = { "amy", "Amy", "AMY", "bob", "bob ", "carl", "dan", "eve", "fay" };
    ConversationModel model;
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QList<Row> walk;
    qint64 removals = 0;
    QRandomGenerator random(11);
    qint64 now = 1000000;
    for (int step = 0; step < 5000; ++step) {
        // Each step moves the clock 0 to 19999 ms forward, and about one step in 50 also 30000
        // back, so stamps can lie ahead of now; a negative idle time never expires.
        now += qint64(random.bounded(20000)) - (random.bounded(50) == 0 ? 30000 : 0);
        const QString user = pool.at(int(random.bounded(pool.size())));
        switch (random.bounded(4)) {
        case 0:
        case 1: {
            // As an answer records it: find or add, then touch.
            int position = 0;
            // The position is that of the first exact match, or the new last row.
            for (int row = 0; row < walk.size(); ++row) {
                if (walk.at(row).user == user) {
                    position = row + 1;
                    break;
                }
            }
            if (position == 0) {
                walk.append({ user, now });
                position = int(walk.size());
            }
            walk[position - 1].ms = now;
            QCOMPARE(model.FindOrAddConversation(user, QString::number(now), now), position);
            // touch moves the row's stamp, which the model must follow even when the clock has
            // gone back.
            model.touch(position, QString::number(now), now);
            break;
        }
        case 2: {
            // Every row idle more than 60000 ms leaves, whatever its place.
            for (int row = int(walk.size()) - 1; row >= 0; --row) {
                if (now - walk.at(row).ms > 60000) {
                    walk.removeAt(row);
                    ++removals;
                }
            }
            model.ExpireConversations(now);
            // One rowsRemoved per row removed, summed over the whole run.
            QCOMPARE(qint64(removed.size()), removals);
            break;
        }
        default:
            // About one step in 160 clears both lists.
            if (random.bounded(40) == 0) {
                walk.clear();
                model.clear();
            }
            break;
        }
        // Count, order, names and stamps must all match after every step.
        QCOMPARE(model.count(), int(walk.size()));
        for (int row = 0; row < walk.size(); ++row) {
            QCOMPARE(model.conversations().at(row).user, walk.at(row).user);
            QCOMPARE(model.conversations().at(row).lastResponseMs, walk.at(row).ms);
        }
    }
}

QTEST_GUILESS_MAIN(tst_conversationmodel)
#include "tst_conversationmodel.moc"
