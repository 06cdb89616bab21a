#pragma once

#include "core/textfunctions.h"
#include "training/trainingentries.h"

#include <QString>

class EntryTable;

// The chain of ever looser lookups the bot answers a private message with, over the training
// table: the whole text for the drawn response, the whole text for Response1, then for
// Response1 its first word, its first two words and its last two words. The bot, the training
// dialogs and whatever asks "what would the bot answer" use this one chain.
namespace LookupChain {

// Which lookup of the chain found the answer.
enum class Step {
    None,           // nothing fits: the bot sends its default response
    WholeText,      // the whole text, for the response number asked for
    WholeTextFirst, // the whole text, for Response1 (the one asked for was empty)
    FirstWord,
    FirstTwoWords,
    LastTwoWords,
};

// The keys the chain looks up for a text, loosest last: made once per text.
struct Keys
{
    enum { WholeText, FirstWord, FirstTwoWords, LastTwoWords, Count };
    QString keys[Count];
    const QString &operator[](int which) const { return keys[which]; }
};
Keys keysOf(const QString &text);

// What the chain found: the answer (spaces trimmed; empty when nothing fits), the lookup that
// found it and the entry whose message matched (-1 for none).
struct Found
{
    QString response;
    Step step = Step::None;
    int entry = -1;
};

// The chain over any table, for a text's Keys: findEntry(which) gives the first entry, in table order, whose
// message holds keys[which] without regard to case (or -1), text(entry, field) one of its texts.
template<typename FindEntry, typename Text>
Found follow(int responseNumber, FindEntry &&findEntry, Text &&text)
{
    const TrainingEntries::Field drawn = responseNumber == 2 ? TrainingEntries::Response2
        : responseNumber == 3                                ? TrainingEntries::Response3
                                                             : TrainingEntries::Response1;
    Found found;
    const int whole = findEntry(int(Keys::WholeText));
    if (whole >= 0) {
        found.entry = whole;
        found.response = text(whole, drawn);
        found.step = Step::WholeText;
        if (found.response.isEmpty() && drawn != TrainingEntries::Response1) {
            found.response = text(whole, TrainingEntries::Response1);
            found.step = Step::WholeTextFirst;
        }
    }
    const std::pair<int, Step> looser[] = {
        { Keys::FirstWord, Step::FirstWord },
        { Keys::FirstTwoWords, Step::FirstTwoWords },
        { Keys::LastTwoWords, Step::LastTwoWords },
    };
    for (const auto &[which, step] : looser) {
        if (!found.response.isEmpty())
            break;
        found = Found();
        const int entry = findEntry(which);
        if (entry >= 0) {
            found.entry = entry;
            found.response = text(entry, TrainingEntries::Response1);
            found.step = step;
        }
    }
    if (found.response.isEmpty())
        return Found();
    found.response = trimSpaces(found.response);
    // A response of spaces only counts as none.
    if (found.response.isEmpty())
        return Found();
    return found;
}

// The chain over the live table, through its index.
Found run(EntryTable &table, const Keys &keys, int responseNumber);

// The trained response for the cleaned text, the first lookup asking for response number
// responseNumber (1 to 3); empty when none fits.
QString ChooseResponse(EntryTable &table, const QString &text, int responseNumber);

// A private message as the bot looks it up: tags, a leading escape sequence, apostrophes,
// double quotes and question marks removed, blanks trimmed.
QString cleanPrivateMessage(const QString &message);

// "the whole text", "its first word", ... for a step; empty for None.
QString stepText(Step step);

} // namespace LookupChain
