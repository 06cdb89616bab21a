/*
 * Keeps the room's user names as list rows, each tagged with a serial number that only grows, plus
 * a hash from each case-folded name to its rows' serials. append and removeAt keep the three in
 * step, and removeName goes through the hash and finds each row by binary search on its serial.
 * The selection lives in a QItemSelectionModel owned here. reportSelection turns its changes, and
 * the removals or resets that shift it, into one selectedRowChanged per actual change of row.
 */
#include "bot/chattermodel.h"

#include <QItemSelectionModel>

#include <algorithm>

ChatterModel::ChatterModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_header(QStringLiteral("Room :"))
    , m_selection(new QItemSelectionModel(this, this))
{
    // Rows that come and go move the selection with its user; the row it names changes then.
    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
        &ChatterModel::reportSelection);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ChatterModel::reportSelection);
    connect(this, &QAbstractItemModel::modelReset, this, &ChatterModel::reportSelection);
}

int ChatterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ChatterModel::data(const QModelIndex &index, int role) const
{
    // Only column 0 and the display role carry a name.
    if (!index.isValid() || index.row() >= count() || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole)
        return m_names.at(index.row());
    return {};
}

QVariant ChatterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_header;
    return {};
}

void ChatterModel::setHeader(const QString &text)
{
    if (m_header == text)
        return;
    m_header = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

QString ChatterModel::nameAt(int row) const
{
    return row >= 0 && row < count() ? m_names.at(row) : QString();
}

void ChatterModel::clear()
{
    // The selection is cleared even when there are no rows, and before the reset, so no selected
    // index outlives the names.
    m_selection->clear();
    if (!m_names.isEmpty()) {
        beginResetModel();
        m_names.clear();
        m_serials.clear();
        m_rowsByName.clear();
        endResetModel();
    }
}

void ChatterModel::append(const QString &name)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_names.append(name);
    // Serials are handed out in increasing order and rows are only appended at the end, so
    // m_serials stays sorted, which rowOf relies on.
    m_serials.append(m_nextSerial);
    m_rowsByName[foldedName(name)].append(m_nextSerial);
    ++m_nextSerial;
    endInsertRows();
}

void ChatterModel::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    const auto name = m_rowsByName.find(foldedName(m_names.at(row)));
    if (name != m_rowsByName.end()) {
        name->removeOne(m_serials.at(row));
        if (name->isEmpty())
            m_rowsByName.erase(name);
    }
    m_names.removeAt(row);
    m_serials.removeAt(row);
    endRemoveRows();
}

bool ChatterModel::contains(const QString &name) const
{
    return m_rowsByName.contains(foldedName(name));
}

int ChatterModel::removeName(const QString &name)
{
    const auto found = m_rowsByName.constFind(foldedName(name));
    if (found == m_rowsByName.cend())
        return 0;
    // From the last row up, as the walk removes them.
    const QList<quint64> serials = *found;
    for (auto it = serials.crbegin(); it != serials.crend(); ++it)
        removeAt(rowOf(*it));
    return int(serials.size());
}

int ChatterModel::selectedRow() const
{
    const QModelIndexList rows = m_selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void ChatterModel::setSelectedRow(int row)
{
    if (row < 0 || row >= count()) {
        m_selection->clear();
        return;
    }
    m_selection->setCurrentIndex(
        index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString ChatterModel::foldedName(const QString &name)
{
    QString folded;
    folded.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name.at(i).unicode();
        // A surrogate pair is joined into one code point so that a character outside the Basic
        // Multilingual Plane folds as a whole; an unpaired surrogate is handled alone.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size()
            && name.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), name.at(++i).unicode());
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            folded.append(QChar(QChar::highSurrogate(c)));
            folded.append(QChar(QChar::lowSurrogate(c)));
        } else {
            folded.append(QChar(char16_t(c)));
        }
    }
    return folded;
}

int ChatterModel::rowOf(quint64 serial) const
{
    const auto it = std::lower_bound(m_serials.cbegin(), m_serials.cend(), serial);
    // A serial that is not present gives -1, which removeAt ignores.
    return it != m_serials.cend() && *it == serial ? int(it - m_serials.cbegin()) : -1;
}

void ChatterModel::reportSelection()
{
    const int row = selectedRow();
    // Emits only when the row differs from the last one reported, so a change that keeps the same
    // row, or a removal below it, stays silent.
    if (row == m_reportedRow)
        return;
    m_reportedRow = row;
    Q_EMIT selectedRowChanged(row);
}
