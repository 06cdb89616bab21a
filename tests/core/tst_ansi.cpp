/*
 * Checks the conversion between single bytes and text in the Windows-1252 code page: every byte
 * value maps to one character and back, and text with no byte of its own is written as '?'.
 * mapping checks each row in both directions, while the unmappable rows go only from text to
 * bytes.
 */
#include "core/ansi.h"

#include <QTest>

class tst_Ansi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = Ansi::toText(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(Ansi::toBytes(text), all);
    }

    void mapping_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("India:1") << QStringLiteral("India:1");
        QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("\u20AC");
        QTest::newRow("quotes") << QByteArray("\x93hi\x94") << QStringLiteral("\u201Chi\u201D");
        QTest::newRow("latin1") << QByteArray("caf\xE9") << QStringLiteral("caf\u00E9");
        // A byte with no 1252 character keeps its value as a C1 control code, which is what lets
        // all 256 bytes round-trip.
        QTest::newRow("undefined") << QByteArray("\x81") << QStringLiteral("\u0081");
    }
    void mapping()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Ansi::toText(bytes), text);
        QCOMPARE(Ansi::toBytes(text), bytes);
    }

    void unmappableBecomesQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cjk") << QStringLiteral("a\u4E00b") << QByteArray("a?b");
        // U+0080 has no byte of its own, since 0x80 already stands for the euro sign.
        QTest::newRow("c1 with a 1252 glyph") << QStringLiteral("\u0080") << QByteArray("?");
        // A character outside the Basic Multilingual Plane is held as two UTF-16 units, yet it
        // becomes a single '?'.
        QTest::newRow("surrogate pair")
            << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y");
    }
    void unmappableBecomesQuestionMark()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Ansi::toBytes(text), bytes);
    }
};

QTEST_GUILESS_MAIN(tst_Ansi)
#include "tst_ansi.moc"
