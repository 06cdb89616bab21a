/*
 * Holds one row per answered user with three indexes kept in step: m_serials gives each row a
 * growing serial, m_serialByUser maps an exact name to its serial, and m_byTime orders (last
 * answer ms, serial) pairs. FindOrAddConversation adds rows, and touch moves a row's entry within
 * the time set. ExpireConversations walks that set from the oldest entry to remove idle rows.
 */
#include "bot/conversationmodel.h"

#include <algorithm>
#include <functional>
#include <vector>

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
    const auto found = m_serialByUser.constFind(user);
    if (found != m_serialByUser.cend())
        return rowOf(*found) + 1;
    beginInsertRows(QModelIndex(), count(), count());
    m_rows.append(Conversation { user, timeText, nowMs });
    m_serials.append(m_nextSerial);
    m_serialByUser.insert(user, m_nextSerial);
    // The serial is part of the key so that two rows answered in the same millisecond each keep
    // their own entry.
    m_byTime.emplace(nowMs, m_nextSerial);
    ++m_nextSerial;
    endInsertRows();
    return count();
}

void ConversationModel::touch(int position, const QString &timeText, qint64 nowMs)
{
    const int row = position - 1;
    if (row < 0 || row >= count())
        return;
    Conversation &conversation = m_rows[row];
    const quint64 serial = m_serials.at(row);
    // The old pair goes out before the new one goes in; otherwise the set would keep the stale
    // time and the row would count as idle too early.
    m_byTime.erase({ conversation.lastResponseMs, serial });
    m_byTime.emplace(nowMs, serial);
    conversation.lastResponseText = timeText;
    conversation.lastResponseMs = nowMs;
    const QModelIndex cell = index(row, LastResponseColumn);
    emit dataChanged(cell, cell, { Qt::DisplayRole });
}

void ConversationModel::ExpireConversations(qint64 nowMs)
{
    // The idle rows are the oldest in time; each row present now is tested exactly once.
    std::vector<int> idle;
    // Example: a row answered at 1,000 ms stays at 61,000 ms, where the difference is exactly
    // 60,000, and is idle at 61,001. The walk stops at the first row that is not idle.
    for (auto it = m_byTime.cbegin(); it != m_byTime.cend() && nowMs - it->first > IdleLimitMs;
         ++it)
        idle.push_back(rowOf(it->second));
    // From the last row up, as a walk of the rows removes them.
    std::sort(idle.begin(), idle.end(), std::greater<int>());
    for (const int row : idle) {
        beginRemoveRows(QModelIndex(), row, row);
        m_byTime.erase({ m_rows.at(row).lastResponseMs, m_serials.at(row) });
        m_serialByUser.remove(m_rows.at(row).user);
        m_rows.removeAt(row);
        m_serials.removeAt(row);
        endRemoveRows();
    }
}

void ConversationModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_serials.clear();
    m_serialByUser.clear();
    m_byTime.clear();
    endResetModel();
}

int ConversationModel::rowOf(quint64 serial) const
{
    const auto it = std::lower_bound(m_serials.cbegin(), m_serials.cend(), serial);
    // There is no equality check here: every serial passed in comes from m_byTime or
    // m_serialByUser, which hold only serials of present rows.
    return int(it - m_serials.cbegin());
}
