/*
 * Tests clsXMLFileStrParser's two entry points: GetSubString, which cuts the first element of a
 * given name out of a string, and ParseXMLFile, which reads a file and emits XMLNode(path,
 * content) for the elements each backslash-separated path names. Each ParseXMLFile row writes its
 * bytes to Data.xml in a temporary folder, collects the emitted pairs in order, and compares any
 * returned XMLError. An error always has Number 1, and its Description starts with its Source. The
 * rows fix the matching rules: tag names match in any case, only an exact "<name>" opens an
 * element, the first closing tag ends it, CR LF pairs are removed and paths must share a root.
 */
#include "training/clsXMLFileStrParser.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Events = QList<QPair<QString, QString>>;

namespace {

// Both the error's Source and the start of its Description.
const QString kSource = QStringLiteral("[clsXMLFileStrParser][ParseXMLFile]");

// Turns each recorded XMLNode signal into a (path, content) pair, keeping their order.
Events eventsOf(const QSignalSpy &spy)
{
    Events events;
    for (const QList<QVariant> &args : spy)
        events.append({ args.at(0).toString(), args.at(1).toString() });
    return events;
}

// The expected events for one path: one per content, in the given order.
Events entries(const QString &path, const QStringList &contents)
{
    Events events;
    for (const QString &c : contents)
        events.append({ path, c });
    return events;
}

} // namespace

class tst_clsXMLFileStrParser : public QObject
{
    Q_OBJECT
private:
    // One folder for all rows; each row overwrites the same Data.xml.
    QTemporaryDir m_dir;

    QString writeFile(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("Data.xml"));
        QFile file(path);
        // Truncate keeps a shorter row's file from carrying bytes left over from a longer earlier
        // one.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

private Q_SLOTS:
    void GetSubString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("rest");
        // The rest is the text after the closing tag, with spaces removed from both ends; the next
        // row shows tabs and line feeds are kept.
        QTest::newRow("rest loses spaces at both ends") << "  <a>1</a>  <a>2</a>  "
                                                        << "a" << true << "1"
                                                        << "<a>2</a>";
        QTest::newRow("tabs and line feeds stay") << "<a>1</a>\t<a>2</a>\n"
                                                  << "a" << true << "1"
                                                  << "\t<a>2</a>\n";
        QTest::newRow("tags in any case") << "<ENTRY>1</Entry>x"
                                          << "entry" << true << "1"
                                          << "x";
        QTest::newRow("empty element") << "<a></a> x"
                                       << "a" << true << ""
                                       << "x";
        // The value runs to the first closing tag, so an inner element of the same name cuts the
        // outer one short: value "1<a>2", rest "3</a>".
        QTest::newRow("nested: outer ends at the first closing tag") << "<a>1<a>2</a>3</a>"
                                                                     << "a" << true << "1<a>2"
                                                                     << "3</a>";
        // On failure both the value and the text come back empty.
        QTest::newRow("no opening tag") << "<b>1</b>"
                                        << "a" << false << ""
                                        << "";
        QTest::newRow("no closing tag") << "<a>1"
                                        << "a" << false << ""
                                        << "";
        // A closing tag counts only after the opening tag.
        QTest::newRow("closing tag only before the opening tag") << "</a><a>1"
                                                                 << "a" << false << ""
                                                                 << "";
    }
    void GetSubString()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(QString, value);
        QFETCH(QString, rest);
        // Starts non-empty so that the empty values expected on failure prove it is overwritten.
        QString taken = QStringLiteral("old");
        QCOMPARE(clsXMLFileStrParser::GetSubString(text, name, taken), found);
        QCOMPARE(taken, value);
        QCOMPARE(text, rest);
    }

    void ParseXMLFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<Events>("events");
        QTest::addColumn<QString>("error"); // description without the prefix; empty: success

        const QString entry = QStringLiteral("xml\\entry");
        const QByteArray twoEntries = "<XML>\r\n<Entry>1</Entry>\r\n<Entry>2</Entry>\r\n</XML>\r\n";

        QTest::newRow("one name") << QByteArray("<xml><a>1</a></xml>") << QStringList { "xml" }
                                  << Events { { "xml", "<a>1</a>" } } << "";
        // A one-name path that matches nothing still emits one event, with empty content.
        QTest::newRow("one name, absent: one empty event")
            << twoEntries << QStringList { "other" } << Events { { "other", "" } } << "";
        // The event carries the path as it was given, letter case included.
        QTest::newRow("two names, path handed over unchanged")
            << twoEntries << QStringList { "Xml\\ENTRY" } << entries("Xml\\ENTRY", { "1", "2" })
            << "";
        // With two names, only elements inside the root are reported; e elements before and after
        // it are not.
        QTest::newRow("two names, one-letter last name, only inside the root")
            << QByteArray("<e>0</e><xml><e>1</e> <e>2</e></xml><e>3</e>")
            << QStringList { "xml\\e" } << entries("xml\\e", { "1", "2" }) << "";
        // With three names, the second name is found anywhere in the text: list lies after the
        // empty root yet its items are reported.
        QTest::newRow("three names: second level searched in the whole text")
            << QByteArray("<xml></xml><list><item>a</item><item>b</item></list>")
            << QStringList { "xml\\list\\item" } << entries("xml\\list\\item", { "a", "b" }) << "";
        // Each inner level takes only its first element: the first a, then the first b in it, then
        // every c, giving 1 and 2 but not 3 or 4.
        QTest::newRow("four names: first element at each inner level")
            << QByteArray(
                   "<x><a><b><c>1</c><c>2</c></b><b><c>3</c></b></a><a><b><c>4</c></b></a></x>")
            << QStringList { "x\\a\\b\\c" } << entries("x\\a\\b\\c", { "1", "2" }) << "";
        QTest::newRow("empty element") << QByteArray("<xml><entry></entry></xml>")
                                       << QStringList { entry } << entries(entry, { "" }) << "";
        // An element without its closing tag ends the enumeration, so 2 is never reported.
        QTest::newRow("missing closing tag ends the enumeration")
            << QByteArray("<xml><entry>1</entry><entry>2</xml>") << QStringList { entry }
            << entries(entry, { "1" }) << "";
        QTest::newRow("tags in any case")
            << QByteArray("<XML><ENTRY>1</ENTRY><eNtRy>2</EnTrY></XML>") << QStringList { entry }
            << entries(entry, { "1", "2" }) << "";
        // Only an exact "<entry>" opens an element; a blank or an attribute in the tag skips it.
        QTest::newRow("blank or attribute in the opening tag does not match")
            << QByteArray("<xml><entry >1</entry><entry id=\"1\">2</entry><entry>3</entry></xml>")
            << QStringList { entry } << entries(entry, { "3" }) << "";
        // After "a<entry>b" the search resumes behind that first closing tag, so the leftover
        // "c</entry>" yields nothing and d comes next.
        QTest::newRow("nested same name: goes on behind the first closing tag")
            << QByteArray("<xml><entry>a<entry>b</entry>c</entry><entry>d</entry></xml>")
            << QStringList { entry } << entries(entry, { "a<entry>b", "d" }) << "";
        // CR LF pairs go before matching, even inside a tag name, so "<en\r\ntry>" opens an entry.
        QTest::newRow("CR LF pairs removed, lone CR and LF kept")
            << QByteArray("<xml><en\r\ntry>a\r\nb\nc\rd</entry></xml>") << QStringList { entry }
            << entries(entry, { "ab\nc\rd" }) << "";
        // Bytes are read as Windows-1252: 0xE9 is é and 0x80 is €.
        QTest::newRow("Windows-1252 text")
            << QByteArray("<xml><entry>caf\xE9 \x80</entry></xml>") << QStringList { entry }
            << entries(entry, { QString::fromUtf8("café €") }) << "";
        // The roots of two paths are compared without regard to case.
        QTest::newRow("roots differing in case only")
            << QByteArray("<xml><entry>1</entry><item>2</item></xml>")
            << QStringList { entry, "XML\\item" } << Events { { entry, "1" }, { "XML\\item", "2" } }
            << "";
        // The first path's events are all emitted before the second path fails on its root.
        QTest::newRow("another root fails after the first path's events")
            << twoEntries << QStringList { entry, "other\\entry" } << entries(entry, { "1", "2" })
            << "XML Paths Contain different Roots.";
        // A one-name path sets the root to "xml", which "other\entry" then fails against; the one
        // event holds the root's content with CR LF removed.
        QTest::newRow("a one-name path becomes the root")
            << twoEntries << QStringList { "xml", "other\\entry" }
            << Events { { "xml", "<Entry>1</Entry><Entry>2</Entry>" } }
            << "XML Paths Contain different Roots.";
        // A one-name path after others is not compared with the root and emits its own empty
        // event.
        QTest::newRow("a one-name path is not checked against the root")
            << twoEntries << QStringList { entry, "other" }
            << (entries(entry, { "1", "2" }) << qMakePair(QString("other"), QString())) << "";
        QTest::newRow("no paths") << twoEntries << QStringList {} << Events {}
                                  << "Invalid XML Path Array Encountered.";
        QTest::newRow("empty path")
            << twoEntries << QStringList { "" } << Events {} << "Invalid XML Path.";
        // A path of blanks fails like an empty one, after the good path's events.
        QTest::newRow("blank path after a good one")
            << twoEntries << QStringList { entry, "   " } << entries(entry, { "1", "2" })
            << "Invalid XML Path.";
        QTest::newRow("leading separator") << twoEntries << QStringList { "\\xml\\entry" }
                                           << Events {} << "Invalid XML Path Encountered.";
        QTest::newRow("trailing separator") << twoEntries << QStringList { "xml\\" } << Events {}
                                            << "Invalid XML Path Encountered.";
        QTest::newRow("double separator") << twoEntries << QStringList { "xml\\\\entry" }
                                          << Events {} << "Invalid XML Path Encountered.";
        QTest::newRow("blank root") << twoEntries << QStringList { "  \\entry" } << Events {}
                                    << "Invalid XML Path Encountered.";
        // The blank last name fails before any event of that path is emitted.
        QTest::newRow("blank last name, before any event of the path")
            << twoEntries << QStringList { "xml\\entry\\ " } << Events {}
            << "Invalid XML Path Encountered.";
    }
    void ParseXMLFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, paths);
        QFETCH(Events, events);
        QFETCH(QString, error);

        const QString path = writeFile(file);
        clsXMLFileStrParser parser;
        QSignalSpy spy(&parser, &clsXMLFileStrParser::XMLNode);
        // Empty on success.
        const std::optional<XMLError> result = parser.ParseXMLFile(path, paths);
        QCOMPARE(eventsOf(spy), events);
        // An error is returned exactly when the row expects one.
        QCOMPARE(result.has_value(), !error.isEmpty());
        if (result) {
            QCOMPARE(result->Number, 1);
            QCOMPARE(result->Source, kSource);
            QCOMPARE(result->Description, kSource + error);
        }
    }

    void missingFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no such file") << "Missing.xml";
        // An empty name gives the folder itself, which is reported like a missing file.
        QTest::newRow("a folder") << "";
    }
    void missingFile()
    {
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        clsXMLFileStrParser parser;
        QSignalSpy spy(&parser, &clsXMLFileStrParser::XMLNode);
        const std::optional<XMLError> result
            = parser.ParseXMLFile(path, { QStringLiteral("xml\\entry") });
        QCOMPARE(spy.count(), 0);
        QVERIFY(result);
        QCOMPARE(result->Number, 1);
        QCOMPARE(result->Source, kSource);
        // The description wording is compared exactly as the parser writes it.
        QCOMPARE(result->Description, kSource + "File '" + path + "' does not exists.");
    }
};

QTEST_GUILESS_MAIN(tst_clsXMLFileStrParser)
#include "tst_clsXMLFileStrParser.moc"
