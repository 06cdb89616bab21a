#pragma once

#include "core/textfunctions.h"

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

// trimSpaces and isBlank are the shared ones of core/textfunctions.h.
using ::isBlank;
using ::trimSpaces;

} // namespace modMyFunctions
