/*
 * Reads a whole file, decodes it with Ansi::toText and drops its CRLF pairs, then for each
 * backslash-separated path finds the named elements by text search and raises XMLNode with each
 * one's inner text. All paths must share one root, compared without regard to case; the first bad
 * path stops the run with an XMLError whose description starts with kSource. GetSubString offers
 * the same search as a single call that consumes its input.
 */
#include "training/clsXMLFileStrParser.h"

#include "core/ansi.h"
#include "training/modXML.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QLatin1String kSource("[clsXMLFileStrParser][ParseXMLFile]");
const QLatin1Char kSeparator('\\');

XMLError ownError(const QString &description)
{
    // Errors found by the parser itself carry number 1 and kSource as their source.
    return XMLError { 1, kSource, kSource + description };
}

// Walks the elements named `name` in `content` as repeated GetSubString calls would, without
// copying the rest of the text after each one (that copy makes a large file quadratic).
// Leading and trailing spaces that GetSubString trims never change what the next search
// finds, since a tag begins with '<' and ends with '>'.
template<typename Deliver>
void enumerateElements(QStringView content, QStringView name, Deliver deliver)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = modXML::indexOfTag(content, name, false, from);
        if (at < 0)
            return;
        // Skips '<', the name and '>': for "entry" found at 10 the content starts at 17, and a
        // closing tag at 30 makes the next search start at 38, past "</entry>".
        const qsizetype start = at + name.size() + 2;
        const qsizetype end = modXML::indexOfTag(content, name, true, start);
        // An opening tag without a closing one ends the walk; elements before it are already
        // delivered.
        if (end < 0)
            return;
        deliver(content.mid(start, end - start));
        from = end + name.size() + 3;
    }
}

} // namespace

bool clsXMLFileStrParser::GetSubString(QString &Text, const QString &TagName, QString &Value)
{
    const qsizetype at = modXML::indexOfTag(Text, TagName, false);
    // Computed even when no tag was found, but used only once the closing tag has been found as
    // well.
    const qsizetype start = at + TagName.size() + 2;
    const qsizetype end = at < 0 ? -1 : modXML::indexOfTag(Text, TagName, true, start);
    if (end < 0) {
        Value.clear();
        Text.clear();
        return false;
    }
    Value = Text.mid(start, end - start);
    Text = modXML::trimSpaces(QStringView(Text).mid(end + TagName.size() + 3)).toString();
    return true;
}

std::optional<XMLError> clsXMLFileStrParser::ParseXMLFile(
    const QString &FilePath, const QStringList &XMLPaths)
{
    // An empty list is the one array without a valid upper bound that a string list can be.
    if (XMLPaths.isEmpty())
        return ownError(QStringLiteral("Invalid XML Path Array Encountered."));
    const QFileInfo info(FilePath);
    if (!info.exists() || info.isDir())
        return ownError(QStringLiteral("File '") + FilePath + QStringLiteral("' does not exists."));

    QString text;
    {
        QFile file(FilePath);
        if (!file.open(QIODevice::ReadOnly))
            return XMLError { int(file.error()), QStringLiteral("QFile"),
                kSource + file.errorString() };
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return XMLError { int(file.error()), QStringLiteral("QFile"),
                kSource + file.errorString() };
        text = Ansi::toText(bytes);
    }
    // Only CRLF pairs go; a lone CR or LF stays in the text.
    text.remove(QLatin1String("\r\n"));
    const QStringView whole(text);

    QString root;
    for (qsizetype i = 0; i < XMLPaths.size(); ++i) {
        const QString path = XMLPaths.at(i);
        if (modXML::trimSpaces(path).isEmpty())
            return ownError(QStringLiteral("Invalid XML Path."));
        if (path.startsWith(kSeparator) || path.endsWith(kSeparator)
            || path.contains(QLatin1String("\\\\")))
            return ownError(QStringLiteral("Invalid XML Path Encountered."));

        const qsizetype firstSeparator = path.indexOf(kSeparator);
        // A path that is just a name sets the root and delivers, as one node, the value
        // parseXMLVal gives for that name.
        if (firstSeparator < 0) {
            root = path;
            Q_EMIT XMLNode(path, modXML::parseXMLVal(text, path));
            continue;
        }

        const QStringView pathRoot = QStringView(path).left(firstSeparator);
        if (modXML::trimSpaces(pathRoot).isEmpty())
            return ownError(QStringLiteral("Invalid XML Path Encountered."));
        if (i == 0)
            root = pathRoot.toString();
        else if (pathRoot.compare(root, Qt::CaseInsensitive) != 0)
            return ownError(QStringLiteral("XML Paths Contain different Roots."));

        const QList<QStringView> names
            = QStringView(path).mid(firstSeparator + 1).split(kSeparator);
        for (const QStringView name : names) {
            if (modXML::trimSpaces(name).isEmpty())
                return ownError(QStringLiteral("Invalid XML Path Encountered."));
        }

        // For "xml\entry", content is the inner text of <xml> and each <entry> in it is delivered;
        // for "xml\a\b\c" the walk goes through a, then b inside it, and delivers each c.
        QStringView content = modXML::xmlValueView(whole, pathRoot);
        if (names.size() >= 2) {
            // The second level is looked for in the whole text, not inside the root.
            content = modXML::xmlValueView(whole, names.first());
            for (qsizetype n = 1; n + 1 < names.size(); ++n)
                content = modXML::xmlValueView(content, names.at(n));
        }
        enumerateElements(content, names.last(),
            [&](QStringView value) { Q_EMIT XMLNode(path, value.toString()); });
    }
    return std::nullopt;
}
