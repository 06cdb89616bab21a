#pragma once

#include "training/knownmessages.h"
#include "training/lookupchain.h"
#include "training/trainingentries.h"

#include <QList>
#include <QString>

#include <array>

class EntryTable;

// A change of the training table that is not made yet: an entry added, edited or deleted.
struct TrainingChange
{
    enum Kind { Add, Edit, Delete };
    Kind kind = Edit;
    // Add: the place the entry takes (-1 or the count: the end); Edit, Delete: the entry.
    int index = -1;
    modDatabase::TrainingEntry entry;

    static TrainingChange added(const modDatabase::TrainingEntry &entry, int at = -1)
    {
        return { Add, at, entry };
    }
    static TrainingChange edited(int index, const modDatabase::TrainingEntry &entry)
    {
        return { Edit, index, entry };
    }
    static TrainingChange deleted(int index) { return { Delete, index, {} }; }
};

// What the lookup chain answers a message: for each response number the bot may draw (1, 2
// and 3, index 0 to 2), the answer, the lookup that found it and the entry that matched.
struct ChainAnswers
{
    std::array<LookupChain::Found, 3> byNumber;

    // The answer for Response1, the likeliest (one half).
    const LookupChain::Found &first() const { return byNumber[0]; }
    // The three answers' texts are the same.
    bool sameTexts(const ChainAnswers &other) const;
};

// A known message whose answer a change alters.
struct ImpactItem
{
    QString message;
    int sources = 0; // KnownMessages::Source flags
    ChainAnswers before;
    ChainAnswers after;
};

// What the bot answers, and what a change of the table would make it answer. Reads the table
// and nothing else; sends and records nothing.
namespace TrainingImpact {

// The known messages whose answer the change alters, in the order of known, each with its
// answers before and after: an answer counts as altered when the text of any of the three
// responses the bot may draw changes. Empty: nothing changes. The table is not copied: only
// the messages for which a key of the chain lies in the entry's old or new message (without
// regard to case) can change, and only those are looked up again, the changed entry put in its
// place in table order.
QList<ImpactItem> of(EntryTable &table, const TrainingChange &change, const KnownMessages &known);

// The answers the chain gives a (cleaned) text over the table as it stands.
ChainAnswers answersOf(EntryTable &table, const QString &text);

// What the bot answers a typed message now.
struct Asked
{
    QString text;         // as the bot looks it up (cleaned)
    LookupChain::Found found; // for Response1; step None: the default response
    QString answer;       // the response found, or the default response
    QString matchedMessage; // the trained message that matched; empty for the default
    // The other answers the bot may draw (Response2, Response3) where they differ.
    QStringList alternatives;
};
Asked ask(EntryTable &table, const QString &typed, const QString &defaultResponse);

// "answer" with the step and the match, for a label: one line each.
QString describe(const Asked &asked);
// One answer as a line: the response, or "(the default response)".
QString answerText(const LookupChain::Found &found);

} // namespace TrainingImpact
