#pragma once

#include "training/modDatabase.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <vector>

// Finds the trained entries whose messages are most like a text, for suggesting answers to a
// message the bot could not answer. Similarity is the cosine of the two texts' character
// trigram sets, each trigram weighted by how rare it is among the trained messages
// (log(1 + entries / entries holding it)), on the case-folded texts (as the lookups fold them)
// with every run of characters that are neither letters nor digits read as one blank and one
// blank added at each end. 1 is the same words, 0 nothing in common. The index is built once
// over the table as it stands; a query costs a walk over the entries that share a trigram.
class SuggestionIndex
{
public:
    struct Suggestion
    {
        int entry; // its place in the table when the index was built
        QString message;
        QString response;
        double similarity;
    };

    // Below this, a trained message has too little in common with a text to be suggested.
    static constexpr double Floor = 0.3;

    SuggestionIndex() = default;
    explicit SuggestionIndex(const TrainingEntries &table) { build(table); }

    void build(const TrainingEntries &table);

    // Up to `count` entries with a response, most similar first, each at least `floor`
    // similar; of several entries with the same response only the most similar is given.
    QList<Suggestion> suggest(const QString &text, int count = 3, double floor = Floor) const;

    int entryCount() const { return int(m_entries.size()); }

    // The trigrams of a text as the index reads it, each once, sorted.
    static std::vector<quint64> trigrams(const QString &text);

private:
    struct Entry
    {
        QString message;
        QString response;
        int tableIndex;
        float norm;
    };

    std::vector<Entry> m_entries;
    // Each trigram's number; the postings of trigram i are m_postings[m_starts[i] ..
    // m_starts[i + 1]), entry numbers in ascending order.
    QHash<quint64, quint32> m_numbers;
    std::vector<quint32> m_starts;
    std::vector<quint32> m_postings;
    std::vector<float> m_weights;
    double m_unknownWeight = 0;
};
