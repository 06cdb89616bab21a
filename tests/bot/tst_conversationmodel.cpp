#include "bot/conversationmodel.h"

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
};

namespace {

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
    model.touch(1, "10:05", 300000);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 1));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString("10:05"));
    QCOMPARE(model.conversations().at(0).lastResponseMs, 300000);

    model.touch(0, "x", 1);
    model.touch(2, "x", 1);
    QCOMPARE(changed.size(), 1);
}

void tst_conversationmodel::expiry_data()
{
    QTest::addColumn<qint64>("idleMs");
    QTest::addColumn<bool>("stays");

    QTest::newRow("just answered") << qint64(0) << true;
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
    model.ExpireConversations(110000);
    QCOMPARE(users(model), QStringList({ "c", "e" }));
    QCOMPARE(removed.size(), 3);

    model.clear();
    QCOMPARE(model.count(), 0);
}

QTEST_GUILESS_MAIN(tst_conversationmodel)
#include "tst_conversationmodel.moc"
