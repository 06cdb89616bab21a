/*
 * Splits texts at the first or last separator, optionally cutting the taken part out of the text,
 * and picks the first or last two space-separated words.
 */
#include "core/modMyFunctions.h"

namespace modMyFunctions {

QString HeadBefore(QString &text, QChar separator, bool cut)
{
    const qsizetype at = text.indexOf(separator, 0, Qt::CaseInsensitive);
    const QString head = at < 0 ? text : text.left(at);
    if (cut && at >= 0 && !isBlank(text))
        text = text.mid(at + 1);
    return head;
}

QString TailAfterLast(QString &text, QChar separator, bool cut)
{
    const qsizetype at = text.lastIndexOf(separator, -1, Qt::CaseInsensitive);
    const QString tail = at < 0 ? text : text.mid(at + 1);
    if (cut)
        text.truncate(at + 1); // no separator: nothing is kept
    return tail;
}

QString FirstTwoWords(const QString &text)
{
    QString rest = text;
    // Each call takes the part before the first space and leaves the rest in rest, so "a b c"
    // gives "a" and then "b", and the result is "a b".
    const QString first = HeadBefore(rest, QLatin1Char(' '), true);
    const QString second = HeadBefore(rest, QLatin1Char(' '), true);
    return trimSpaces(first) + QLatin1Char(' ') + second;
}

QString LastTwoWords(const QString &text)
{
    QString rest = text;
    const QString last = TailAfterLast(rest, QLatin1Char(' '), true);
    if (!rest.isEmpty())
        rest.chop(1); // the space before the last word
    // With "a b c" the last word is "c", rest becomes "a b " and then "a b", and the second last
    // is "b", so the result is "b c".
    const QString secondLast = TailAfterLast(rest, QLatin1Char(' '), true);
    return secondLast + QLatin1Char(' ') + trimSpaces(last);
}

} // namespace modMyFunctions
