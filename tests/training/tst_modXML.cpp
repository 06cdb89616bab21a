/*
 * Checks modXML's two text helpers with data-driven Qt tests. parseXMLVal, going by the rows,
 * returns the text between the first opening tag of the given name and the first closing tag, with
 * tag names compared without case, and an empty string when the element is absent, empty or not
 * closed. trimSpaces strips only the space character from both ends.
 */
#include "training/modXML.h"

#include <QTest>

class tst_modXML : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the text, the tag name and the expected value; an empty expected value stands
    // both for "not found" and for an element with nothing in it.
    void parseXMLVal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("first of several") << "<a>1</a><a>2</a>"
                                          << "a"
                                          << "1";
        QTest::newRow("tags in any case") << "<MESSAGE>hi</message>"
                                          << "Message"
                                          << "hi";
        QTest::newRow("absent") << "<b>1</b>"
                                << "a"
                                << "";
        QTest::newRow("empty element") << "<a></a>"
                                       << "a"
                                       << "";
        QTest::newRow("no closing tag") << "<a>1"
                                        << "a"
                                        << "";
        // The first "</a>" here lies before the opening tag, and the row expects "" rather than
        // "1", so the element does not continue to a later closing tag.
        QTest::newRow("closing tag before the opening tag") << "</a><a>1</a>"
                                                            << "a"
                                                            << "";
        // The value starts after the first "<a>" and ends at the first "</a>", so the inner
        // opening tag stays in it: "<a>1".
        QTest::newRow("nested: the first closing tag ends it") << "<a><a>1</a></a>"
                                                               << "a"
                                                               << "<a>1";
        QTest::newRow("inner tags and entities stay") << "<m>x<b>y</b>&amp;</m>"
                                                      << "m"
                                                      << "x<b>y</b>&amp;";
        // Only a tag written exactly as "<name>" opens the element; an attribute or a blank before
        // ">" leaves it unmatched.
        QTest::newRow("attribute does not match") << "<a id=\"1\">1</a>"
                                                  << "a"
                                                  << "";
        QTest::newRow("blank in tag does not match") << "<a >1</a>"
                                                     << "a"
                                                     << "";
        // Blanks inside the element are part of the value and are not trimmed.
        QTest::newRow("text around it") << "before <a> 1 </a> after"
                                        << "a"
                                        << " 1 ";
        QTest::newRow("line breaks kept") << "<a>1\r\n2</a>"
                                          << "a"
                                          << "1\r\n2";
    }
    void parseXMLVal()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(modXML::parseXMLVal(text, name), value);
    }

    void trimSpaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces") << "  a b  "
                                << "a b";
        QTest::newRow("only spaces") << "   "
                                     << "";
        // Tab and line feed at the ends are kept, because only spaces are trimmed.
        QTest::newRow("tabs and line feeds stay") << "\t a \n"
                                                  << "\t a \n";
    }
    void trimSpaces()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        // trimSpaces returns an object with toString(), which is turned back into a QString for
        // the comparison.
        QCOMPARE(modXML::trimSpaces(text).toString(), trimmed);
    }
};

QTEST_GUILESS_MAIN(tst_modXML)
#include "tst_modXML.moc"
