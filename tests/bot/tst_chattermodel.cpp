#include "bot/chattermodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class tst_ChatterModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAndHeader()
    {
        ChatterModel model;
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
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1, 0)).toString(), "bob");
        QCOMPARE(model.nameAt(2), QString());
        QCOMPARE(model.nameAt(-1), QString());

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.removeAt(0);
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
        model.setSelectedRow(3);
        QCOMPARE(model.selectedRow(), -1);
        QCOMPARE(model.selectedName(), QString());
        model.setSelectedRow(0);
        model.clear();
        QCOMPARE(model.selectedRow(), -1);
    }
};

QTEST_GUILESS_MAIN(tst_ChatterModel)
#include "tst_chattermodel.moc"
