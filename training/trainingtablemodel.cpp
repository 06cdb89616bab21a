/*
 * Presents the store's training table as a flat Qt table model, with a filter over it. Each row
 * carries an id from a rising counter, held in m_ids beside the table. refresh() keeps m_ids in
 * step with the table: it issues new ids to every row when the table's generation changes or the
 * table has shrunk, and appends ids when it has grown. As a result, edits made straight to the
 * table are taken in before the model makes its own. TrainingTableFilter hides rows whose ids were
 * issued after it was built, unless showEntry() named them. It keeps rows where any of the four
 * texts contains the filter text, case ignored.
 */
#include "training/trainingtablemodel.h"

#include "training/trainingstore.h"

using modDatabase::TrainingEntry;

// The generation is taken before refresh(), so the first refresh gives the existing rows ids by an
// insertion rather than a reset.
TrainingTableModel::TrainingTableModel(TrainingStore &store, QObject *parent)
    : QAbstractTableModel(parent)
    , m_store(store)
    , m_generation(store.table().generation())
{
    refresh();
}

int TrainingTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

int TrainingTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrainingTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // Checked against both m_ids and the table, because the table may have shrunk before refresh()
    // has run.
    if (!index.isValid() || row >= int(m_ids.size()) || row >= m_store.table().count())
        return {};
    const TrainingEntry &entry = m_store.entries().at(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case MessageColumn:
            return entry.Message;
        case Response1Column:
            return entry.Response1;
        case Response2Column:
            return entry.Response2;
        default:
            return entry.Response3;
        }
    case Qt::ToolTipRole: {
        // The whole texts: the message, the second or third response, or on the first response
        // every response that the entry has.
        if (index.column() != Response1Column)
            return data(index, Qt::DisplayRole);
        // Empty responses are left out: with Response1 "a", Response2 empty and Response3 "c", the
        // tooltip reads "a\nc".
        QStringList responses;
        for (const QString *text : { &entry.Response1, &entry.Response2, &entry.Response3 }) {
            if (!text->isEmpty())
                responses << *text;
        }
        return responses.join(QLatin1Char('\n'));
    }
    case EntryIdRole:
        return m_ids[size_t(row)];
    default:
        return {};
    }
}

QVariant TrainingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == MessageColumn)
        return QStringLiteral("Message");
    // Other sections are named by their number, so section 2 reads "Response2".
    return QStringLiteral("Response%1").arg(section);
}

int TrainingTableModel::appendEntry(const TrainingEntry &entry)
{
    // Synced first, so the new row's index equals the table's count and its id is above every
    // existing one.
    refresh();
    const int row = int(m_ids.size());
    beginInsertRows({}, row, row);
    EntryTable &table = m_store.table();
    table.append();
    table.setEntry(table.currentIndex(), entry);
    m_ids.push_back(m_nextId++);
    endInsertRows();
    return row;
}

bool TrainingTableModel::setEntry(int row, const TrainingEntry &entry)
{
    refresh();
    if (row < 0 || row >= int(m_ids.size()) || !m_store.table().setEntry(row, entry))
        return false;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return true;
}

bool TrainingTableModel::deleteEntry(int row)
{
    refresh();
    if (row < 0 || row >= int(m_ids.size()))
        return false;
    beginRemoveRows({}, row, row);
    // The id is removed along with the row, and the result is the table's own.
    const bool deleted = m_store.table().remove(row);
    m_ids.erase(m_ids.begin() + row);
    endRemoveRows();
    return deleted;
}

quint64 TrainingTableModel::entryId(int row) const
{
    // An out-of-range row gives the largest quint64.
    return row >= 0 && row < int(m_ids.size()) ? m_ids[size_t(row)] : quint64(-1);
}

void TrainingTableModel::refresh()
{
    const int entries = m_store.table().count();
    const quint64 generation = m_store.table().generation();
    // A new generation or fewer entries means rows can't be matched to their old ids, so every row
    // gets a new id in one reset. More entries under the same generation are taken as rows
    // appended at the end.
    if (generation != m_generation || entries < int(m_ids.size())) {
        beginResetModel();
        m_generation = generation;
        m_ids.clear();
        m_ids.reserve(size_t(entries));
        for (int i = 0; i < entries; ++i)
            m_ids.push_back(m_nextId++);
        endResetModel();
    } else if (entries > int(m_ids.size())) {
        beginInsertRows({}, int(m_ids.size()), entries - 1);
        while (int(m_ids.size()) < entries)
            m_ids.push_back(m_nextId++);
        endInsertRows();
    }
}

TrainingTableFilter::TrainingTableFilter(TrainingTableModel &model, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_model(model)
{
    m_model.refresh();
    // Ids issued from here on belong to rows that appear later; they stay hidden until showEntry()
    // names them, so new rows don't appear in this view by themselves.
    m_firstLater = m_model.nextEntryId();
    // Rows edited elsewhere are filtered again; the table's order is kept.
    setDynamicSortFilter(true);
    setSourceModel(&m_model);
}

void TrainingTableFilter::setFilterText(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    m_matcher = QStringMatcher(text, Qt::CaseInsensitive);
    // One new layout for the views rather than a signal for every run of rows that comes or
    // goes, which costs seconds at 100,000 rows.
    invalidate();
}

void TrainingTableFilter::showEntry(quint64 id)
{
    // Only records the id; the row passes the next time it is filtered.
    m_shownLater.insert(id);
}

int TrainingTableFilter::tableRow(const QModelIndex &index) const
{
    const QModelIndex source = mapToSource(index);
    return source.isValid() ? source.row() : -1;
}

bool TrainingTableFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid() || sourceRow >= m_model.store().table().count())
        return false;
    const quint64 id = m_model.entryId(sourceRow);
    if (id >= m_firstLater && !m_shownLater.contains(id))
        return false;
    if (m_filter.isEmpty())
        return true;
    const TrainingEntries &table = m_model.store().entries();
    for (const TrainingEntries::Field field : { TrainingEntries::Message,
             TrainingEntries::Response1, TrainingEntries::Response2, TrainingEntries::Response3 }) {
        // m_rowText is handed to textView as a buffer for the view it returns; the match is
        // case-insensitive, as set in setFilterText.
        if (m_matcher.indexIn(table.textView(sourceRow, field, m_rowText)) >= 0)
            return true;
    }
    return false;
}
