/*
 * Indexes case-folded character trigrams of the trained messages and ranks entries by weighted
 * cosine similarity to a query. build numbers each distinct trigram and stores its postings as
 * compressed rows in m_starts and m_postings. It also stores a rarity weight per trigram and each
 * entry's vector length. suggest walks only the postings of the query's trigrams, accumulating dot
 * products for entries that share at least one.
 */
#include "training/suggestions.h"

#include <algorithm>
#include <cmath>

namespace {

// The first response that the entry has: what the bot would send for it.
QString responseOf(const TrainingEntries &table, int index)
{
    for (const TrainingEntries::Field field :
        { TrainingEntries::Response1, TrainingEntries::Response2, TrainingEntries::Response3 }) {
        QString response = table.text(index, field);
        if (!response.isEmpty())
            return response;
    }
    return QString();
}

} // namespace

std::vector<quint64> SuggestionIndex::trigrams(const QString &text)
{
    // Folded as the lookups fold; words apart by one blank, with one blank at each end.
    const QString folded = text.toCaseFolded();
    std::vector<char16_t> units;
    units.reserve(size_t(folded.size()) + 2);
    // For example, "Hi, you!" becomes " hi you ", whose six trigrams are " hi", "hi ", "i y", "
    // yo", "you" and "ou ".
    units.push_back(u' ');
    for (const QChar c : folded) {
        if (c.isLetterOrNumber() || c.isMark()) {
            units.push_back(c.unicode());
        } else if (units.back() != u' ') {
            units.push_back(u' ');
        }
    }
    if (units.back() != u' ')
        units.push_back(u' ');
    std::vector<quint64> out;
    // A text with no letter, digit or mark leaves only the leading blank, so it has no trigrams.
    if (units.size() < 3)
        return out;
    out.reserve(units.size() - 2);
    for (size_t i = 0; i + 2 < units.size(); ++i)
        out.push_back(quint64(units[i]) << 32 | quint64(units[i + 1]) << 16 | units[i + 2]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void SuggestionIndex::build(const TrainingEntries &table)
{
    m_entries.clear();
    m_numbers.clear();
    // Each entry's trigram numbers one after the other, and how many entries hold each.
    std::vector<quint32> grams;
    std::vector<quint32> gramsStart { 0 };
    std::vector<quint32> holders;
    for (int i = 0; i < table.size(); ++i) {
        QString response = responseOf(table, i);
        // Entries without a response or without a trigram are skipped, so m_entries positions
        // differ from table indices, and tableIndex keeps the table index.
        if (response.isEmpty())
            continue;
        QString message = table.text(i, TrainingEntries::Message);
        const std::vector<quint64> own = trigrams(message);
        if (own.empty())
            continue;
        m_entries.push_back({ std::move(message), std::move(response), i, 0.0f });
        for (const quint64 g : own) {
            // Trigrams are numbered in order of first appearance. Since own holds each trigram
            // once, holders ends as the number of entries containing it.
            auto it = m_numbers.constFind(g);
            if (it == m_numbers.constEnd()) {
                it = m_numbers.insert(g, quint32(holders.size()));
                holders.push_back(0);
            }
            ++holders[*it];
            grams.push_back(*it);
        }
        gramsStart.push_back(quint32(grams.size()));
    }

    // A counting sort fills the rows: m_starts is the prefix sum of holders, and next is each
    // row's write cursor. Entries are visited in ascending order, so every row comes out
    // ascending.
    m_starts.assign(holders.size() + 1, 0);
    for (size_t t = 0; t < holders.size(); ++t)
        m_starts[t + 1] = m_starts[t] + holders[t];
    m_postings.assign(grams.size(), 0);
    std::vector<quint32> next(m_starts.begin(), m_starts.end() - 1);
    for (size_t e = 0; e < m_entries.size(); ++e) {
        for (quint32 p = gramsStart[e]; p < gramsStart[e + 1]; ++p)
            m_postings[next[grams[p]]++] = quint32(e);
    }

    // Rare trigrams weigh more: log(1 + entries / entries holding it).
    const double entries = double(m_entries.size());
    // A query trigram that no entry holds weighs as much as one held by a single entry would.
    m_unknownWeight = std::log1p(entries);
    m_weights.resize(holders.size());
    for (size_t t = 0; t < holders.size(); ++t)
        m_weights[t] = float(std::log1p(entries / double(holders[t])));
    for (size_t e = 0; e < m_entries.size(); ++e) {
        double norm = 0;
        for (quint32 p = gramsStart[e]; p < gramsStart[e + 1]; ++p)
            norm += double(m_weights[grams[p]]) * m_weights[grams[p]];
        m_entries[e].norm = float(std::sqrt(norm));
    }
}

QList<SuggestionIndex::Suggestion> SuggestionIndex::suggest(
    const QString &text, int count, double floor) const
{
    QList<Suggestion> out;
    const std::vector<quint64> grams = trigrams(text);
    if (grams.empty() || m_entries.empty() || count <= 0)
        return out;

    std::vector<float> dot(m_entries.size(), 0.0f);
    std::vector<quint32> touched;
    double queryNorm = 0;
    for (const quint64 g : grams) {
        const auto it = m_numbers.constFind(g);
        if (it == m_numbers.constEnd()) {
            // An unknown trigram only lengthens the query vector, which lowers every similarity.
            queryNorm += m_unknownWeight * m_unknownWeight;
            continue;
        }
        const size_t t = *it;
        const float w = m_weights[t];
        queryNorm += double(w) * w;
        for (quint32 p = m_starts[t]; p < m_starts[t + 1]; ++p) {
            const quint32 e = m_postings[p];
            // Every weight is positive because entries divided by holders is at least 1. A dot
            // still at zero therefore means the entry is unseen, so touched lists each entry once.
            if (dot[e] == 0.0f)
                touched.push_back(e);
            dot[e] += w * w;
        }
    }
    queryNorm = std::sqrt(queryNorm);

    std::vector<std::pair<double, quint32>> ranked;
    for (const quint32 e : touched) {
        // A query equal to an entry's message shares all its trigrams and has none unknown, so dot
        // equals both norms squared and the similarity is 1. The min with 1.0 below trims any
        // rounding above that.
        const double similarity = dot[e] / (queryNorm * m_entries[e].norm);
        if (similarity >= floor)
            ranked.emplace_back(similarity, e);
    }
    // Most similar first; among equals the entry nearer the table's start.
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // The duplicate check scans only the suggestions already kept. Since ranked is sorted, the
    // first entry kept for a response is its most similar.
    for (const auto &[similarity, e] : ranked) {
        const Entry &entry = m_entries[e];
        const bool repeated = std::any_of(out.cbegin(), out.cend(),
            [&](const Suggestion &s) { return s.response == entry.response; });
        if (repeated)
            continue;
        out.append({ entry.tableIndex, entry.message, entry.response, std::min(similarity, 1.0) });
        if (out.size() == count)
            break;
    }
    return out;
}
