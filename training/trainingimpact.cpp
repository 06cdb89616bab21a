/*
 * Predicts which known messages a pending add, edit or delete of the training table would answer
 * differently, and answers typed messages over the table as it stands. ChangedTable presents the
 * table after the change by mapping its indices back to the unchanged table, so of() never copies
 * or alters it. of() first keeps only messages with a chain key in the changed entry's old or new
 * message. It then runs the lookup chain for response numbers 1 to 3 over both the unchanged table
 * and the changed view, and reports the messages whose texts differ. ask() and describe() build an
 * answer for a typed message, with the other responses the bot may draw.
 */
#include "training/trainingimpact.h"

#include "training/entrytable.h"

#include <QHash>

namespace {

// The lookups' containment: the empty key is in every message but the empty one.
bool holds(const QString &foldedMessage, const QString &foldedKey)
{
    // A key is held when the folded message contains it, except that the empty key matches any
    // non-empty message and never the empty one: holds("hi", "") is true, holds("", "") is false.
    return foldedKey.isEmpty() ? !foldedMessage.isEmpty() : foldedMessage.contains(foldedKey);
}

// The table after the change, seen through the table before it.
class ChangedTable
{
public:
    // An Add whose index is negative or past the end goes at count(). Edit and Delete keep the
    // index as given, and valid() checks it. m_newFolded stays empty for a Delete, which never
    // reads it.
    ChangedTable(EntryTable &table, const TrainingChange &change)
        : m_table(table)
        , m_change(change)
        , m_place(change.kind == TrainingChange::Add
                  && (change.index < 0 || change.index > table.count())
                ? table.count()
                : change.index)
        , m_newFolded(change.kind == TrainingChange::Delete
                  ? QString()
                  : change.entry.Message.toCaseFolded())
    { }

    // An Add always has a place; an Edit or Delete needs an existing entry, otherwise of() reports
    // nothing.
    bool valid() const
    {
        return m_change.kind == TrainingChange::Add
            || (m_place >= 0 && m_place < m_table.count());
    }

    // Where the first entry holding the key lies after the change, given where it lies before.
    int findAfter(const QString &key, const QString &foldedKey, int before)
    {
        // before is the first match in the unchanged table, -1 when no entry holds the key; the
        // result is the first match in the changed table.
        const bool inNew = m_change.kind != TrainingChange::Delete && holds(m_newFolded, foldedKey);
        switch (m_change.kind) {
        // The added entry wins when it holds the key and sits at or ahead of the former match;
        // otherwise a former match at or behind the insertion moves one down, e.g. place 3 and
        // before 5 give 6.
        case TrainingChange::Add:
            if (inNew && (before < 0 || m_place <= before))
                return m_place;
            return before < 0 ? -1 : before >= m_place ? before + 1 : before;
        // If the edited entry was the first match, it stays so only while its new message holds
        // the key; otherwise the next match behind it takes over. A match ahead of the edited
        // entry is unaffected, and indices never move.
        case TrainingChange::Edit:
            if (before == m_place)
                return inNew ? m_place : nextAfterChanged(key);
            if (inNew && (before < 0 || before > m_place))
                return m_place;
            return before;
        // Indices behind the deleted place drop by one, so a next match at old index 7 with place
        // 4 becomes 6.
        case TrainingChange::Delete:
            if (before == m_place) {
                const int next = nextAfterChanged(key);
                return next < 0 ? -1 : next - 1;
            }
            return before > m_place ? before - 1 : before;
        }
        return before;
    }

    // A text of an entry of the table after the change.
    QString text(int entry, TrainingEntries::Field field) const
    {
        // Maps an index of the changed table back to the old one. After an Add, entries behind the
        // new one come from one index earlier; after a Delete, entries at or behind the place come
        // from one later, so entry 4 with a deletion at 2 reads old entry 5.
        const TrainingEntries &entries = m_table.entries();
        switch (m_change.kind) {
        case TrainingChange::Add:
            if (entry == m_place)
                return fieldOf(m_change.entry, field);
            return entries.text(entry > m_place ? entry - 1 : entry, field);
        case TrainingChange::Edit:
            return entry == m_place ? fieldOf(m_change.entry, field) : entries.text(entry, field);
        case TrainingChange::Delete:
            return entries.text(entry >= m_place ? entry + 1 : entry, field);
        }
        return QString();
    }

private:
    static QString fieldOf(const modDatabase::TrainingEntry &entry, TrainingEntries::Field field)
    {
        switch (field) {
        case TrainingEntries::Message:
            return entry.Message;
        case TrainingEntries::Response1:
            return entry.Response1;
        case TrainingEntries::Response2:
            return entry.Response2;
        case TrainingEntries::Response3:
            return entry.Response3;
        }
        return QString();
    }

    // The first entry behind the changed one that holds the key (in the table before), by one
    // scan a key.
    int nextAfterChanged(const QString &key)
    {
        // Cached for the whole of() call, because the next match behind the changed entry is the
        // same for every message with this key. The scan starts at m_place + 1 in the unchanged
        // table, so the result is an old-table index.
        const auto cached = m_next.constFind(key);
        if (cached != m_next.constEnd())
            return *cached;
        const int next = m_table.findEntryFrom(key, m_place + 1);
        m_next.insert(key, next);
        return next;
    }

    EntryTable &m_table;
    const TrainingChange &m_change;
    int m_place;
    QString m_newFolded;
    QHash<QString, int> m_next;
};

} // namespace

// Compares only the response texts, number by number. A match that moves to another entry or
// lookup step but gives the same text counts as unchanged, so of() leaves such messages out.
bool ChainAnswers::sameTexts(const ChainAnswers &other) const
{
    for (size_t n = 0; n < byNumber.size(); ++n) {
        if (byNumber[n].response != other.byNumber[n].response)
            return false;
    }
    return true;
}

namespace TrainingImpact {

QList<ImpactItem> of(EntryTable &table, const TrainingChange &change, const KnownMessages &known)
{
    QList<ImpactItem> items;
    ChangedTable after(table, change);
    if (!after.valid())
        return items;
    // The changed entry's message before and after, folded as the lookups fold them.
    QString oldFolded;
    QString newFolded;
    // Add has no old message and Delete no new one; oldCounts and newCounts keep the missing side
    // out of the containment test below.
    if (change.kind != TrainingChange::Add)
        oldFolded = table.entries().text(change.index, TrainingEntries::Message).toCaseFolded();
    if (change.kind != TrainingChange::Delete)
        newFolded = change.entry.Message.toCaseFolded();
    const bool oldCounts = change.kind != TrainingChange::Add;
    const bool newCounts = change.kind != TrainingChange::Delete;

    constexpr int KeyCount = LookupChain::Keys::Count;
    // A message can only get another answer if some key of its chain is held by the entry being
    // removed, replaced or put in; all other messages are skipped without any lookup.
    for (int m = 0; m < known.count(); ++m) {
        const KnownMessages::Message &message = known.at(m);
        bool touched = false;
        for (int k = 0; k < KeyCount && !touched; ++k) {
            touched = (oldCounts && holds(oldFolded, message.folded[k]))
                || (newCounts && holds(newFolded, message.folded[k]));
        }
        if (!touched)
            continue;

        // Each key looked up once, and only when the chain gets to it (most messages are
        // answered by their whole text).
        constexpr int NotYet = -2;
        int beforeEntry[KeyCount] = { NotYet, NotYet, NotYet, NotYet };
        int afterEntry[KeyCount] = { NotYet, NotYet, NotYet, NotYet };
        const auto findBefore = [&](int which) {
            if (beforeEntry[which] == NotYet)
                beforeEntry[which] = table.findEntry(message.keys[which]);
            return beforeEntry[which];
        };
        // The changed view needs the old first match, so asking it for a key also fills
        // beforeEntry for that key.
        const auto findAfter = [&](int which) {
            if (afterEntry[which] == NotYet)
                afterEntry[which]
                    = after.findAfter(message.keys[which], message.folded[which], findBefore(which));
            return afterEntry[which];
        };
        ImpactItem item;
        // follow gets the response number 1 to 3, a lookup and a text reader, once for the
        // unchanged table and once for the changed view; the lazy lookups are shared across the
        // three numbers.
        for (int n = 0; n < 3; ++n) {
            item.before.byNumber[size_t(n)] = LookupChain::follow(n + 1, findBefore,
                [&](int entry, TrainingEntries::Field field) {
                    return table.entries().text(entry, field);
                });
            item.after.byNumber[size_t(n)] = LookupChain::follow(n + 1, findAfter,
                [&](int entry, TrainingEntries::Field field) { return after.text(entry, field); });
        }
        if (item.before.sameTexts(item.after))
            continue;
        item.message = message.text;
        item.sources = message.sources;
        items.append(std::move(item));
    }
    return items;
}

ChainAnswers answersOf(EntryTable &table, const QString &text)
{
    // The keys are derived once and reused for each response number.
    const LookupChain::Keys keys = LookupChain::keysOf(text);
    ChainAnswers answers;
    for (int n = 0; n < 3; ++n)
        answers.byNumber[size_t(n)] = LookupChain::run(table, keys, n + 1);
    return answers;
}

Asked ask(EntryTable &table, const QString &typed, const QString &defaultResponse)
{
    Asked asked;
    asked.text = LookupChain::cleanPrivateMessage(typed);
    const ChainAnswers answers = answersOf(table, asked.text);
    asked.found = answers.first();
    // Step None means nothing matched, so the answer is the default response and matchedMessage
    // stays empty.
    if (asked.found.step == LookupChain::Step::None) {
        asked.answer = defaultResponse;
    } else {
        asked.answer = asked.found.response;
        asked.matchedMessage = table.entries().text(asked.found.entry, TrainingEntries::Message);
    }
    // Response2 and Response3 are compared by answerText, so a number that finds nothing shows as
    // "(the default response)". A text equal to the first answer's or already listed is dropped,
    // leaving at most two alternatives.
    for (int n = 1; n < 3; ++n) {
        const QString other = answerText(answers.byNumber[size_t(n)]);
        if (other != answerText(asked.found) && !asked.alternatives.contains(other))
            asked.alternatives.append(other);
    }
    return asked;
}

QString answerText(const LookupChain::Found &found)
{
    return found.step == LookupChain::Step::None ? QStringLiteral("(the default response)")
                                                 : found.response;
}

QString describe(const Asked &asked)
{
    QString out = QStringLiteral("Answer: ") + asked.answer;
    if (!asked.alternatives.isEmpty())
        out += QStringLiteral("\nOr, drawn at random: ") + asked.alternatives.join(QStringLiteral(" / "));
    if (asked.found.step == LookupChain::Step::None) {
        out += QStringLiteral("\nFound by: nothing fits, the default response");
    } else {
        out += QStringLiteral("\nFound by: ") + LookupChain::stepText(asked.found.step);
        out += QStringLiteral("\nMatched: ") + asked.matchedMessage;
    }
    return out;
}

} // namespace TrainingImpact
