#pragma once

#include "training/lookupchain.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class TrainingEntries;
class TrainingStore;

// The messages whose answers a change of the training table is weighed against: the trained
// messages (as the bot would look them up, cleaned), the private messages received in the last
// days (from the day's transcripts in the data folder) and the lines of UnAns.dat. Each distinct
// text once, with the chain's keys made and case-folded once.
class KnownMessages
{
public:
    enum Source { Trained = 1, PrivateMessage = 2, Unanswered = 4 };
    static constexpr int TranscriptDays = 7;

    struct Message
    {
        QString text;
        int sources = 0;
        LookupChain::Keys keys;
        // The keys case-folded as the lookups fold them.
        QString folded[LookupChain::Keys::Count];
    };

    // All three kinds from the store's table, its folder's transcripts of the TranscriptDays
    // days up to today and its UnAns.dat.
    static KnownMessages gather(TrainingStore &store, const QDate &today);

    // A text as it is looked up (already cleaned).
    void add(const QString &text, Source source);
    void addTrained(const TrainingEntries &entries);
    // The private messages in the transcripts of the `days` days up to today.
    void addTranscripts(const QString &folder, const QDate &today, int days = TranscriptDays);
    void addUnanswered(const QStringList &lines);

    int count() const { return int(m_messages.size()); }
    const Message &at(int i) const { return m_messages.at(i); }

    // The private message a transcript line holds ("2026-12-17 10:00:00 PM From bob : hi");
    // false for any other line.
    static bool privateMessageOf(QStringView line, QString *text);

private:
    QList<Message> m_messages;
    QHash<QString, int> m_byText;
};
