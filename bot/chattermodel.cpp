#include "bot/chattermodel.h"

ChatterModel::ChatterModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_header(QStringLiteral("Room :"))
{ }

int ChatterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ChatterModel::data(const QModelIndex &index, int role) const
{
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
    if (!m_names.isEmpty()) {
        beginResetModel();
        m_names.clear();
        endResetModel();
    }
    setSelectedRow(-1);
}

void ChatterModel::append(const QString &name)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_names.append(name);
    endInsertRows();
}

void ChatterModel::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_names.removeAt(row);
    endRemoveRows();
    // The selection stays on its user: it leaves with the row, or moves up with the rows below.
    if (m_selected == row)
        setSelectedRow(-1);
    else if (m_selected > row)
        setSelectedRow(m_selected - 1);
}

void ChatterModel::setSelectedRow(int row)
{
    if (row < 0 || row >= count())
        row = -1;
    if (m_selected == row)
        return;
    m_selected = row;
    Q_EMIT selectedRowChanged(row);
}
