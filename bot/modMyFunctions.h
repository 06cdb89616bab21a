#pragma once

#include <QString>

// Cutting texts at a one-character separator; the search ignores case.
namespace modMyFunctions {

// The part before the first separator (the whole text when there is none). With cut, the text
// keeps what follows the separator, unless it is blank.
QString HeadBefore(QString &text, QChar separator, bool cut);
// The part after the last separator (the whole text when there is none). With cut, the text
// keeps everything up to and including the last separator.
QString TailAfterLast(QString &text, QChar separator, bool cut);
QString FirstTwoWords(const QString &text);
QString LastTwoWords(const QString &text);

// The text without spaces at either end; other blanks (tabs, line breaks) stay.
QString trimSpaces(const QString &text);
// Empty once its spaces are removed.
bool isBlank(const QString &text);

} // namespace modMyFunctions
