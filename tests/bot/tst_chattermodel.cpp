/*
 * Tests ChatterModel, a one-column list of user names with a settable header, a selected row and a
 * shared QItemSelectionModel. Rows enter by append and leave by row, by name or all at once. The
 * selected row moves with its user when rows above it leave and becomes -1 when its own row
 * leaves, and each change is told once through selectedRowChanged. A seeded random run checks the
 * model's case-insensitive name lookup against a plain scan of a parallel list.
 */
#include "bot/chattermodel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

class tst_ChatterModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAndHeader()
    {
        ChatterModel model;
        // QAbstractItemModelTester watches the model's signals and indexes and fails the test
        // through QtTest on any inconsistency.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Room :");
        QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
        model.setHeader(QStringLiteral("India:1"));
        QCOMPARE(header.size(), 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "India:1");

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.append(QStringLiteral("amy"));
        model.append(QStringLiteral("bob"));
        QCOMPARE(inserted.size(), 2);
        // rowsInserted's second argument is the first inserted row, so bob lands at row 1.
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1, 0)).toString(), "bob");
        // Rows outside the list give an empty name rather than failing.
        QCOMPARE(model.nameAt(2), QString());
        QCOMPARE(model.nameAt(-1), QString());

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.removeAt(0);
        // Removing a row that does not exist emits nothing, so only one removal is counted.
        model.removeAt(5);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.names(), QStringList { "bob" });
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    // The selection follows its user as rows come and go.
    void selection_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("after");
        // Removing row 0 under a selection at row 2 moves it to row 1 with the same user; removing
        // the selected row clears it; a row below leaves it alone.
        QTest::newRow("row above goes") << 2 << 0 << 1;
        QTest::newRow("selected row goes") << 1 << 1 << -1;
        QTest::newRow("row below goes") << 0 << 2 << 0;
    }
    void selection()
    {
        QFETCH(int, selected);
        QFETCH(int, removed);
        QFETCH(int, after);
        ChatterModel model;
        for (const char *name : { "amy", "bob", "cat" })
            model.append(QString::fromLatin1(name));
        QSignalSpy changed(&model, &ChatterModel::selectedRowChanged);
        model.setSelectedRow(selected);
        // Setting the same row again is no change, so the signal fires once.
        model.setSelectedRow(selected);
        QCOMPARE(changed.size(), 1);
        const QString user = model.selectedName();
        model.removeAt(removed);
        QCOMPARE(model.selectedRow(), after);
        if (after >= 0)
            QCOMPARE(model.selectedName(), user);
    }

    void selectionOutsideTheRowsIsNone()
    {
        ChatterModel model;
        model.append(QStringLiteral("amy"));
        model.setSelectedRow(0);
        // A row past the end clears the selection rather than being kept.
        model.setSelectedRow(3);
        QCOMPARE(model.selectedRow(), -1);
        QCOMPARE(model.selectedName(), QString());
        model.setSelectedRow(0);
        model.clear();
        QCOMPARE(model.selectedRow(), -1);
    }

    // The hash beside the rows gives the answers of a walk over the rows that compares
    // without regard to case: which names are listed, which rows a leave removes, the order.
    void hashAnswersAsTheWalk()
    {
        const QStringList pool = { "amy", "AMY", "Amy", "bob", "b0b", "zoë", "ZOË", "straße",
            "STRASSE", "σοφία", "ΣΟΦΊΑ", "İpek", "ipek", "x", "" };
        ChatterModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList walk;
        // A fixed seed replays the same steps on every run.
        QRandomGenerator random(7);
        for (int step = 0; step < 4000; ++step) {
            const QString name = pool.at(int(random.bounded(pool.size())));
            const auto listed = [&] {
                for (int row = int(walk.size()) - 1; row >= 0; --row) {
                    // QString::compare with Qt::CaseInsensitive is the reference, so the model
                    // must treat as equal whatever it does, for the non-ASCII and empty names in
                    // the pool as well.
                    if (walk.at(row).compare(name, Qt::CaseInsensitive) == 0)
                        return true;
                }
                return false;
            };
            QCOMPARE(model.contains(name), listed());
            switch (random.bounded(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
                // As a user enters: only when not listed.
                if (!listed()) {
                    walk.append(name);
                    model.append(name);
                }
                break;
            case 4:
                // Listed twice, as only a direct append can do.
                walk.append(name);
                model.append(name);
                break;
            case 5:
            case 6:
            case 7: {
                int removed = 0;
                // Every case-insensitive match leaves; walking backwards keeps removals from
                // shifting rows not yet checked, and removeName must return the same count.
                for (int row = int(walk.size()) - 1; row >= 0; --row) {
                    if (walk.at(row).compare(name, Qt::CaseInsensitive) == 0) {
                        walk.removeAt(row);
                        ++removed;
                    }
                }
                QCOMPARE(model.removeName(name), removed);
                break;
            }
            case 8:
                if (!walk.isEmpty()) {
                    const int row = int(random.bounded(walk.size()));
                    walk.removeAt(row);
                    // Removal by position must keep the model's name lookup in step as later rows
                    // shift up.
                    model.removeAt(row);
                }
                break;
            default:
                // About one step in 200 clears both lists.
                if (random.bounded(20) == 0) {
                    walk.clear();
                    model.clear();
                }
                break;
            }
            // Order is checked after every step, not only membership.
            QCOMPARE(model.names(), walk);
        }
    }

    // One selection, shared: what the selection model holds is the selected user, and a
    // choice made through either side is told once.
    void selectionModelIsShared()
    {
        ChatterModel model;
        for (const char *name : { "amy", "bob", "cat" })
            model.append(QString::fromLatin1(name));
        QItemSelectionModel *selection = model.selectionModel();
        // The selection model works on this model itself.
        QCOMPARE(selection->model(), &model);
        QSignalSpy changed(&model, &ChatterModel::selectedRowChanged);
        // A choice made through the selection model sets selectedRow and is told once with the new
        // row.
        selection->select(
            model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(model.selectedRow(), 1);
        QCOMPARE(model.selectedName(), QStringLiteral("bob"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);

        model.setSelectedRow(2);
        // In the other direction, setSelectedRow selects the row and makes it current in the
        // selection model.
        QCOMPARE(selection->selectedRows(), QModelIndexList { model.index(2, 0) });
        QCOMPARE(selection->currentIndex(), model.index(2, 0));
        QCOMPARE(changed.size(), 2);

        // A row above leaves: the same user, one row up, and that is told.
        model.removeAt(0);
        QCOMPARE(model.selectedName(), QStringLiteral("cat"));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.at(2).at(0).toInt(), 1);

        // Clearing through the selection model sets the row to -1 and is told.
        selection->clearSelection();
        QCOMPARE(model.selectedRow(), -1);
        QCOMPARE(changed.size(), 4);
    }
};

QTEST_GUILESS_MAIN(tst_ChatterModel)
#include "tst_chattermodel.moc"
