#pragma once

#include "core/textfunctions.h"

#include <QString>
#include <QStringView>

namespace modXML {

// The inner text of the first element named TagName in Text (tag names in any case), or the
// empty text when there is none, it is empty, or its closing tag comes first.
QString parseXMLVal(const QString &Text, const QString &TagName);

// The same without copying: a view into Text.
QStringView xmlValueView(QStringView Text, QStringView TagName);

// Where the opening tag "<" + name + ">" (or with `closing` the closing tag "</" + name + ">")
// first stands in Text from `from` on, ignoring case, or -1: the result of a case-insensitive
// indexOf, found by jumping from '<' to '<' without building the tag.
qsizetype indexOfTag(QStringView Text, QStringView name, bool closing, qsizetype from = 0);

// Text with the space character (only that) removed at both ends (core/textfunctions.h).
inline QStringView trimSpaces(QStringView Text)
{
    return ::trimSpaces(Text);
}

} // namespace modXML
