#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// The active conversations (the window's lstConversation): one row per user the bot has
// answered, in order of first contact, with the time of day of the last answer ("Last RSP").
// Idle time is counted on a monotonic clock, so midnight does not disturb it.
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
    QList<Conversation> m_rows;
};
