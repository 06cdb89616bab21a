#include "training/modXML.h"

namespace modXML {

qsizetype indexOfTag(QStringView Text, QStringView name, bool closing, qsizetype from)
{
    // '<', '/' and '>' fold to nothing but themselves, so only the name needs a case-blind look.
    const qsizetype nameAt = closing ? 2 : 1;
    const qsizetype last = Text.size() - (nameAt + name.size() + 1);
    for (qsizetype at = Text.indexOf(QLatin1Char('<'), from); at >= 0 && at <= last;
         at = Text.indexOf(QLatin1Char('<'), at + 1)) {
        if ((!closing || Text.at(at + 1) == QLatin1Char('/'))
            && Text.at(at + nameAt + name.size()) == QLatin1Char('>')
            && Text.mid(at + nameAt, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
}

QStringView xmlValueView(QStringView Text, QStringView TagName)
{
    const qsizetype at = indexOfTag(Text, TagName, false);
    if (at < 0)
        return {};
    // The closing tag is searched from the start, so one that stands before the opening tag
    // yields the empty value.
    const qsizetype end = indexOfTag(Text, TagName, true);
    const qsizetype start = at + TagName.size() + 2;
    if (end < 0 || end <= start)
        return {};
    return Text.mid(start, end - start);
}

QString parseXMLVal(const QString &Text, const QString &TagName)
{
    return xmlValueView(Text, TagName).toString();
}

} // namespace modXML
