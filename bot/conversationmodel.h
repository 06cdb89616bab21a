#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <set>
#include <utility>

// The active conversations (the window's lstConversation): one row per user the bot has
// answered, in order of first contact, with the time of day of the last answer ("Last RSP").
// Idle time is counted on a monotonic clock, so midnight does not disturb it. Beside the rows
// a hash of the names finds a user's row and an index by time finds the idle ones, with the
// answers of a walk over the rows; so a hundred thousand users cost no more each than ten.
class ConversationModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Conversation
    {
        QString user;
        QString lastResponseText; // time of day, as shown
        qint64 lastResponseMs = 0; // monotonic
    };

    explicit ConversationModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<Conversation> &conversations() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    // The 1-based position of the user's row (names compare exactly, case included); a new row
    // at the end when there is none, its "Last RSP" set to the given time.
    int FindOrAddConversation(const QString &user, const QString &timeText, qint64 nowMs);
    // Sets "Last RSP" of the 1-based row.
    void touch(int position, const QString &timeText, qint64 nowMs);
    // Removes every row idle for more than 60 seconds at nowMs; exactly 60 stays.
    void ExpireConversations(qint64 nowMs);
    void clear();

private:
    // The row of a serial number; rows keep their serials in ascending order.
    int rowOf(quint64 serial) const;

    QList<Conversation> m_rows;
    QList<quint64> m_serials;
    quint64 m_nextSerial = 0;
    QHash<QString, quint64> m_serialByUser;
    // (last answer, serial) of every row, oldest first.
    std::set<std::pair<qint64, quint64>> m_byTime;
};
