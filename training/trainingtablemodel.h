#pragma once

#include "training/trainingentries.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringMatcher>

#include <vector>

class TrainingStore;

// The training table as a Qt table model: one row per entry in table order, the columns
// "Message" and "Response1". Every view of the table (both training dialogs, however many are
// open) shows it through the one model of its store (TrainingStore::model), so an edit, an
// append or a delete made through the model reaches every view at once. Rows read the table
// live; no texts are copied.
//
// Each row carries a serial number (EntryIdRole) given when the entry first appears in the
// model, so a view can tell entries that are older than itself from those appended later.
class TrainingTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { MessageColumn, Response1Column, Response2Column, Response3Column, ColumnCount };
    enum Role { EntryIdRole = Qt::UserRole + 1 };

    explicit TrainingTableModel(TrainingStore &store, QObject *parent = nullptr);

    TrainingStore &store() const { return m_store; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Edits of the table, each announced to the views. appendEntry gives the new row.
    int appendEntry(const modDatabase::TrainingEntry &entry = {});
    bool setEntry(int row, const modDatabase::TrainingEntry &entry);
    bool deleteEntry(int row);

    quint64 entryId(int row) const;
    // The serial number that the next new entry gets.
    quint64 nextEntryId() const { return m_nextId; }

    // Takes in changes that other code made to the table directly: entries appended become
    // new rows; a table emptied or replaced resets the model. Every edit above does this first.
    void refresh();

private:
    TrainingStore &m_store;
    std::vector<quint64> m_ids;
    quint64 m_nextId = 0;
    quint64 m_generation = 0;
};

// What one view shows of the table: the entries that existed when the view opened and those it
// was told to show since (showEntry), narrowed to the rows whose message or responses contain
// the filter text, without regard to case.
class TrainingTableFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TrainingTableFilter(TrainingTableModel &model, QObject *parent = nullptr);

    TrainingTableModel &table() const { return m_model; }

    QString filterText() const { return m_filter; }
    void setFilterText(const QString &text);

    // Shows an entry appended after the view opened.
    void showEntry(quint64 id);

    // The row of the table behind a row of this view, or -1.
    int tableRow(const QModelIndex &index) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    TrainingTableModel &m_model;
    quint64 m_firstLater;
    QSet<quint64> m_shownLater;
    QString m_filter;
    QStringMatcher m_matcher;
    // Where a row's text is made while it is matched, its room reused row after row.
    mutable QString m_rowText;
};
