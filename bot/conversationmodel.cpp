#include "bot/conversationmodel.h"

namespace {

constexpr qint64 IdleLimitMs = 60000;

enum Column { UsernameColumn, LastResponseColumn, ColumnCount };

} // namespace

ConversationModel::ConversationModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

int ConversationModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int ConversationModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConversationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole)
        return {};
    const Conversation &row = m_rows.at(index.row());
    switch (index.column()) {
    case UsernameColumn:
        return row.user;
    case LastResponseColumn:
        return row.lastResponseText;
    default:
        return {};
    }
}

QVariant ConversationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case UsernameColumn:
        return QStringLiteral("Username");
    case LastResponseColumn:
        return QStringLiteral("Last RSP");
    default:
        return {};
    }
}

int ConversationModel::FindOrAddConversation(
    const QString &user, const QString &timeText, qint64 nowMs)
{
    for (int row = 0; row < count(); ++row) {
        if (m_rows.at(row).user == user)
            return row + 1;
    }
    beginInsertRows(QModelIndex(), count(), count());
    m_rows.append(Conversation { user, timeText, nowMs });
    endInsertRows();
    return count();
}

void ConversationModel::touch(int position, const QString &timeText, qint64 nowMs)
{
    const int row = position - 1;
    if (row < 0 || row >= count())
        return;
    m_rows[row].lastResponseText = timeText;
    m_rows[row].lastResponseMs = nowMs;
    const QModelIndex cell = index(row, LastResponseColumn);
    emit dataChanged(cell, cell, { Qt::DisplayRole });
}

void ConversationModel::ExpireConversations(qint64 nowMs)
{
    // From the last row up, so that each row present now is tested exactly once.
    for (int row = count() - 1; row >= 0; --row) {
        if (nowMs - m_rows.at(row).lastResponseMs > IdleLimitMs) {
            beginRemoveRows(QModelIndex(), row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
}

void ConversationModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}
