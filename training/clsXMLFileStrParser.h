#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// A failure of the reader: the number and source of its origin, and a description that each
// routine passing it on prefixes with its bracketed name.
struct XMLError
{
    int Number = 0;
    QString Source;
    QString Description;
};

// Pulls elements out of the system's own XML-like files by plain text search. One instance per
// read; it keeps nothing between calls.
class clsXMLFileStrParser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Raises XMLNode for every element at the end of each path ("xml\entry"), path after path,
    // before it returns. No value means success; events raised before a failure stay delivered.
    std::optional<XMLError> ParseXMLFile(const QString &FilePath, const QStringList &XMLPaths);

    // Takes the first element named TagName out of Text: Value gets its inner text, Text what
    // follows its closing tag with spaces removed at both ends. When there is no complete
    // element, Value and Text become empty and the result is false.
    static bool GetSubString(QString &Text, const QString &TagName, QString &Value);

Q_SIGNALS:
    void XMLNode(const QString &XMLPath, const QString &XMLContent);
};
