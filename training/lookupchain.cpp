/*
 * Runs the chain from the header over the live EntryTable, builds the four keys a message is
 * looked up by, cleans a raw private message into the form the chain looks up, and names each step
 * for display. keysOf is built once per text and handed to run, which binds follow to the table's
 * findEntry and to the texts of its entries.
 */
#include "training/lookupchain.h"

#include "core/modMyFunctions.h"
#include "training/entrytable.h"

using namespace modMyFunctions;

namespace LookupChain {

namespace {

constexpr char16_t Escape = 27;

} // namespace

Keys keysOf(const QString &text)
{
    // The first-word helper takes its source by reference, so it gets a copy and text stays whole
    // for the other keys.
    QString firstWordSource = text;
    Keys keys;
    keys.keys[Keys::WholeText] = text;
    keys.keys[Keys::FirstWord] = HeadBefore(firstWordSource, QLatin1Char(' '), false);
    keys.keys[Keys::FirstTwoWords] = trimSpaces(FirstTwoWords(text));
    keys.keys[Keys::LastTwoWords] = trimSpaces(LastTwoWords(text));
    return keys;
}

Found run(EntryTable &table, const Keys &keys, int responseNumber)
{
    return follow(
        responseNumber, [&table, &keys](int which) { return table.findEntry(keys[which]); },
        [&table](int entry, TrainingEntries::Field field) {
            return table.entries().text(entry, field);
        });
}

QString ChooseResponse(EntryTable &table, const QString &text, int responseNumber)
{
    return run(table, keysOf(text), responseNumber).response;
}

QString cleanPrivateMessage(const QString &message)
{
    QString text = message;
    // Tag stripping runs only when a '<' is present, so plain text skips both passes.
    if (text.contains(QLatin1Char('<'))) {
        HeadBefore(text, QLatin1Char('>'), true);
        // An opening tag without a closing one ("hi <b>there") keeps the text after the tag.
        if (text.contains(QLatin1Char('<'))) {
            TailAfterLast(text, QLatin1Char('<'), true);
            if (text.endsWith(QLatin1Char('<')))
                text.chop(1);
        }
    }
    if (text.startsWith(QChar(Escape)))
        HeadBefore(text, QLatin1Char('m'), true);
    text.remove(QLatin1Char('\''));
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char('?'));
    return trimSpaces(text);
}

QString stepText(Step step)
{
    switch (step) {
    case Step::None:
        return QString();
    case Step::WholeText:
        return QStringLiteral("the whole message");
    case Step::WholeTextFirst:
        return QStringLiteral("the whole message, Response 1");
    case Step::FirstWord:
        return QStringLiteral("its first word");
    case Step::FirstTwoWords:
        return QStringLiteral("its first two words");
    case Step::LastTwoWords:
        return QStringLiteral("its last two words");
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return QString();
}

} // namespace LookupChain
