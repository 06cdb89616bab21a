#include "training/trainingtablemodel.h"

#include "training/trainingstore.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The store of the test under way.
std::unique_ptr<TrainingStore> store;

EntryTable &table()
{
    return store->table();
}

void fill(const QStringList &messages)
{
    for (const QString &m : messages) {
        table().append();
        table().setEntry(table().currentIndex(), { m, m + "!", QString(), QString() });
    }
}

QStringList rows(const QAbstractItemModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 0).data().toString();
    return out;
}

} // namespace

class tst_trainingtablemodel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        store = std::make_unique<TrainingStore>(m_dir.path());
    }
    void cleanup() { store.reset(); }

    void showsTheTableLive();
    void editsReachEveryViewAndTheTable();
    void changesMadeBesideTheModel();
    void filterNarrowsAndKeepsLaterEntriesOut();

private:
    QTemporaryDir m_dir;
};

void tst_trainingtablemodel::showsTheTableLive()
{
    fill({ "a", "b" });
    TrainingTableModel model(*store);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Message");
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Response1");
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Response2");
    QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Response3");
    QCOMPARE(model.index(1, 0).data().toString(), "b");
    QCOMPARE(model.index(1, 1).data().toString(), "b!");
    table().setEntry(0, { "a", "one", "two", "" });
    QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), "one\ntwo");
    QCOMPARE(model.index(0, 2).data().toString(), "two");
    QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), "two");
    QCOMPARE(model.index(0, 3).data().toString(), "");
}

void tst_trainingtablemodel::editsReachEveryViewAndTheTable()
{
    fill({ "a", "b", "c" });
    TrainingTableModel model(*store);
    TrainingTableFilter first(model);
    TrainingTableFilter second(model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(model.setEntry(1, { "bee", "buzz", "", "" }));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(table().entries().at(1).Message, "bee");
    QCOMPARE(rows(first), QStringList({ "a", "bee", "c" }));
    QCOMPARE(rows(second), QStringList({ "a", "bee", "c" }));

    QPersistentModelIndex c = model.index(2, 0);
    QVERIFY(model.deleteEntry(0));
    QCOMPARE(table().count(), 2);
    QCOMPARE(c.row(), 1); // a row follows its entry
    QCOMPARE(rows(first), QStringList({ "bee", "c" }));
    QCOMPARE(rows(second), QStringList({ "bee", "c" }));
    QVERIFY(!model.deleteEntry(5));
    QVERIFY(!model.setEntry(-1, {}));
}

void tst_trainingtablemodel::changesMadeBesideTheModel()
{
    fill({ "a" });
    TrainingTableModel model(*store);
    fill({ "b" });
    QCOMPARE(model.rowCount(), 1); // not announced yet
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.refresh();
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(rows(model), QStringList({ "a", "b" }));

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    table().clear();
    fill({ "x", "y" });
    model.refresh();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(rows(model), QStringList({ "x", "y" }));
}

void tst_trainingtablemodel::filterNarrowsAndKeepsLaterEntriesOut()
{
    fill({ "apple", "banana", "cherry" });
    TrainingTableModel model(*store);
    TrainingTableFilter view(model);
    // Entries appended after the view opened are not its rows, unless it shows them.
    const int later = model.appendEntry({ "date", "", "", "" });
    const int mine = model.appendEntry({ "elderberry", "", "", "" });
    QCOMPARE(rows(view), QStringList({ "apple", "banana", "cherry" }));
    view.showEntry(model.entryId(mine));
    model.setEntry(mine, { "elderberry", "purple", "", "" });
    QCOMPARE(rows(view), QStringList({ "apple", "banana", "cherry", "elderberry" }));
    QCOMPARE(view.tableRow(view.index(3, 0)), mine);
    QVERIFY(later != mine);

    // The filter: message or any response, without regard to case.
    view.setFilterText("AN");
    QCOMPARE(rows(view), QStringList({ "banana" }));
    view.setFilterText("purple");
    QCOMPARE(rows(view), QStringList({ "elderberry" }));
    view.setFilterText("y!");
    QCOMPARE(rows(view), QStringList({ "cherry" }));
    view.setFilterText("");
    QCOMPARE(view.rowCount(), 4);
    // A view opened now has every entry.
    TrainingTableFilter fresh(model);
    QCOMPARE(fresh.rowCount(), 5);
}

QTEST_GUILESS_MAIN(tst_trainingtablemodel)
#include "tst_trainingtablemodel.moc"
