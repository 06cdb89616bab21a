#include "tests/support/files.h"
#include "training/modDatabase.h"
#include "training/trainingstore.h"
#include "training/trainingtablemodel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void add(TrainingStore &store, const QString &message, const QString &response)
{
    store.table().append();
    store.table().setEntry(store.table().currentIndex(), { message, response, {}, {} });
}

} // namespace

// Each store holds its own table, files and model; the design's names act on the current one.
class tst_TrainingStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_first.isValid());
        QVERIFY(m_second.isValid());
    }
    void cleanup() { modDatabase::setCurrentStore(nullptr); }

    // Two stores side by side share nothing: lookups, Data.xml, UnAns.dat and the model's rows
    // are each their own.
    void storesStandApart()
    {
        TrainingStore one(m_first.path());
        TrainingStore two(m_second.path());
        add(one, QStringLiteral("hello"), QStringLiteral("hi"));
        add(two, QStringLiteral("bye"), QStringLiteral("see you"));
        QCOMPARE(one.table().findResponse(QStringLiteral("hello"), TrainingEntries::Response1),
            QStringLiteral("hi"));
        QCOMPARE(one.table().findResponse(QStringLiteral("bye"), TrainingEntries::Response1),
            QString());
        QCOMPARE(two.model().rowCount(), 1);
        QCOMPARE(&one.model().store(), &one);

        QVERIFY(one.save());
        QVERIFY(QFile::exists(QDir(m_first.path()).filePath(QStringLiteral("Data.xml"))));
        QVERIFY(!QFile::exists(QDir(m_second.path()).filePath(QStringLiteral("Data.xml"))));
        one.unanswered().append(QStringLiteral("what?"));
        QCOMPARE(one.unanswered().path(), QDir(m_first.path()).filePath(QStringLiteral("UnAns.dat")));
        QVERIFY(two.unanswered().readLines().isEmpty());

        TrainingStore again(m_first.path());
        again.load();
        QCOMPARE(again.entries().size(), 1);
        QCOMPARE(again.entries().at(0).Response1, QStringLiteral("hi"));
        QCOMPARE(again.unanswered().readLines(), QStringList { QStringLiteral("what?") });
        QVERIFY(one.unanswered().remove());
    }

    // A new folder takes UnAns.dat with it.
    void unansweredFollowsTheFolder()
    {
        TrainingStore store(m_first.path());
        store.unanswered().append(QStringLiteral("first"));
        store.setFolder(m_second.path());
        QCOMPARE(store.folder(), m_second.path());
        store.unanswered().append(QStringLiteral("second"));
        QCOMPARE(fileBytes(QDir(m_second.path()).filePath(QStringLiteral("UnAns.dat"))),
            QByteArray("second\r\n"));
        QVERIFY(store.unanswered().remove());
        store.setFolder(m_first.path());
        QCOMPARE(store.unanswered().readLines(), QStringList { QStringLiteral("first") });
        QVERIFY(store.unanswered().remove());
    }

    // The design's names reach the store made current, and the process's own one without it.
    void faceActsOnTheCurrentStore()
    {
        TrainingStore &own = modDatabase::currentStore();
        TrainingStore store(m_first.path());
        modDatabase::setCurrentStore(&store);
        QCOMPARE(&modDatabase::currentStore(), &store);
        QCOMPARE(modDatabase::dataFolder(), m_first.path());
        modDatabase::AppendEntry();
        modDatabase::setEntry(modDatabase::CurrentIndex(), { "hello", "hi", "", "" });
        QCOMPARE(store.table().count(), 1);
        QCOMPARE(modDatabase::FindResponse(QStringLiteral("hello"), QStringLiteral("Response1")),
            QStringLiteral("hi"));
        QCOMPARE(&modDatabase::unansweredFile(), &store.unanswered());

        modDatabase::setCurrentStore(nullptr);
        QCOMPARE(&modDatabase::currentStore(), &own);
        QCOMPARE(modDatabase::FindResponse(QStringLiteral("hello"), QStringLiteral("Response1")),
            QString());
    }

private:
    QTemporaryDir m_first;
    QTemporaryDir m_second;
};

QTEST_GUILESS_MAIN(tst_TrainingStore)
#include "tst_trainingstore.moc"
