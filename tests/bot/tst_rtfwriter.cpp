/*
 * Tests that Rtf::write turns a list of ChatPiece runs into RTF bytes, and that Rtf::save puts
 * those bytes on disk. Most tests build pieces with piece(), write them, and read the bytes back
 * through RtfReader. They then compare the text and each character's colour, bold, italic and
 * half-point size. The escaping and run tests instead cut out the document body with body() and
 * compare its bytes exactly. unrtfReadsText checks the output against the external unrtf program,
 * parsing its HTML through fromUnrtfHtml. The save tests work in temporary folders to check
 * replacement, a write that fails under a file size limit, and a missing folder.
 */
#include "bot/rtfwriter.h"
#include "tests/support/files.h"

#include "rtfreader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds one run that is black, plain and at ChatLog::DefaultPointSize unless told otherwise, so
// each test names only the attributes it varies.
ChatPiece piece(const QString &text, quint32 colour = ChatLog::Black, bool bold = false,
    bool italic = false, double pointSize = ChatLog::DefaultPointSize)
{
    ChatPiece p;
    p.text = text;
    p.colour = colour;
    p.bold = bold;
    p.italic = italic;
    p.pointSize = pointSize;
    return p;
}

// The document body after the format of the first run, without the closing brace.
QByteArray body(const QByteArray &rtf)
{
    // The marker is the format written before a lone black run at the default size: \fs20 is 20
    // half points and \cf1 is the first real colour-table entry.
    const QByteArray start = "\\fs20 \\cf1 ";
    // The first match is taken; the header and colour table written before the body never contain
    // this sequence.
    const qsizetype at = rtf.indexOf(start);
    // A missing marker or ending returns the whole file behind a note, so the comparison fails and
    // shows what was written.
    if (at < 0 || !rtf.endsWith("}\r\n"))
        return "(unexpected layout) " + rtf;
    // Takes the bytes from just after the marker up to the last three bytes, "}\r\n". For the text
    // "hello", this is exactly "hello".
    return rtf.mid(at + start.size(), rtf.size() - 3 - at - start.size());
}

// What unrtf makes of a file as HTML: the text with the colour of each character.
struct HtmlReading
{
    // Holds the decoded body text, with HTML entities resolved and each <br> turned into '\n'.
    QString text;
    // Runs parallel to text: colours[i] is the colour of text[i] as 0xRRGGBB, or 0 where no
    // coloured font tag is open.
    QList<quint32> colours;
};

HtmlReading fromUnrtfHtml(const QString &html)
{
    // Named entities that unrtf can emit for the characters these tests use. An unknown name
    // becomes U+FFFD, so a mismatch shows in the text comparison.
    static const QHash<QString, QChar> entities = {
        { "lt", '<' },
        { "gt", '>' },
        { "amp", '&' },
        { "quot", '"' },
        { "nbsp", ' ' },
        { "eacute", QChar(0xE9) },
        { "euro", QChar(0x20AC) },
        { "Omega", QChar(0x3A9) },
        { "uuml", QChar(0xFC) },
        { "szlig", QChar(0xDF) },
    };
    HtmlReading out;
    const qsizetype bodyAt = html.indexOf("<body>");
    const qsizetype bodyEnd = html.indexOf("</body>");
    // Each <font> pushes the colour in force before it, so the matching </font> restores that
    // colour even when font tags nest.
    QList<quint32> fontStack;
    quint32 colour = 0;
    static const QRegularExpression colourAttribute("color=\"#([0-9a-fA-F]{6})\"");
    // Scans only between the body tags; the 6 skips the six characters of "<body>" itself.
    for (qsizetype i = bodyAt + 6; i < bodyEnd; ++i) {
        const QChar c = html.at(i);
        if (c == '<') {
            const qsizetype close = html.indexOf('>', i);
            const QString tag = html.mid(i + 1, close - i - 1);
            // A font tag pushes onto the stack even without a color attribute, so every </font>
            // pops the entry its own opening tag pushed.
            if (tag.startsWith("font")) {
                fontStack.append(colour);
                const QRegularExpressionMatch m = colourAttribute.match(tag);
                if (m.hasMatch())
                    colour = m.captured(1).toUInt(nullptr, 16);
            } else if (tag == "/font") {
                // An unmatched </font> falls back to 0 rather than popping an empty stack.
                colour = fontStack.isEmpty() ? 0 : fontStack.takeLast();
            } else if (tag == "br") {
                // A <br> is a paragraph break. It is recorded as '\n' in the colour in force,
                // which keeps text and colours the same length.
                out.text += '\n';
                out.colours.append(colour);
                if (close + 1 < bodyEnd && html.at(close + 1) == '\n')
                    ++i; // the line break of the HTML source
            }
            i = close;
        } else if (c == '&') {
            const qsizetype close = html.indexOf(';', i);
            const QString name = html.mid(i + 1, close - i - 1);
            // "&#233;" is read as a decimal code unit (233, é); other names go through the table.
            out.text += name.startsWith('#') ? QChar(name.mid(1).toUShort())
                                             : entities.value(name, QChar(0xFFFD));
            out.colours.append(colour);
            i = close;
        } else if (c != '\n') {
            out.text += c;
            out.colours.append(colour);
        }
    }
    return out;
}

} // namespace

// Each private slot is a Qt Test case; a slot with a matching _data slot runs once per row added
// there.
class tst_rtfwriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escaping_data();
    void escaping();
    void colourTableAndRuns();
    void sameFormatIsOneRun();
    void pointSizes_data();
    void pointSizes();
    void emptyLog();
    void readBack_data();
    void readBack();
    void trimmedLog();
    void unrtfReadsText();
    void saveReplacesFile();
    void failedSaveKeepsFormerFile();
    void saveIntoMissingFolder();
};

void tst_rtfwriter::escaping_data()
{
    // Each row pairs one input text with the exact bytes expected between the run format and the
    // closing brace.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rtf");

    // clang-format off
    QTest::newRow("plain") << "hello" << QByteArray("hello");
    // RTF's own delimiters, { } and \, are escaped with a backslash, so they stay text.
    QTest::newRow("braces and backslash")
        << "{\\rtf1 evil}" << QByteArray("\\{\\\\rtf1 evil\\}");
    QTest::newRow("html stays text") << "<img src=x>" << QByteArray("<img src=x>");
    // A character in code page 1252 becomes \' plus its 1252 byte in hex. That holds above 0x7F
    // too: the euro sign is 0x80, not its Unicode value.
    QTest::newRow("latin accent") << QString::fromUtf8("é") << QByteArray("\\'e9");
    QTest::newRow("no-break space") << QString(QChar(0xA0)) << QByteArray("\\'a0");
    QTest::newRow("y diaeresis") << QString(QChar(0xFF)) << QByteArray("\\'ff");
    QTest::newRow("euro sign, 1252 0x80") << QString::fromUtf8("€") << QByteArray("\\'80");
    QTest::newRow("oe ligature, 1252 0x9c") << QString::fromUtf8("œ") << QByteArray("\\'9c");
    QTest::newRow("omega") << QString::fromUtf8("Ω") << QByteArray("\\u937?");
    QTest::newRow("cyrillic") << QString::fromUtf8("Ж") << QByteArray("\\u1046?");
    QTest::newRow("above 0x7fff is negative") << QString(QChar(0xFFFD)) << QByteArray("\\u-3?");
    QTest::newRow("surrogate pair")
        << QString::fromUtf8("😀") << QByteArray("\\u-10179?\\u-8704?");
    QTest::newRow("unpaired surrogates dropped")
        << QString("a") + QChar(0xD800) + "b" + QChar(0xDC00) << QByteArray("ab");
    QTest::newRow("CR LF is one paragraph") << "a\r\nb" << QByteArray("a\\par\r\nb");
    QTest::newRow("LF is one paragraph") << "a\nb" << QByteArray("a\\par\r\nb");
    // Only LF marks a line. A CR alone is dropped, and CR LF and LF both become \par followed by
    // CR LF in the file.
    QTest::newRow("lone CR ignored") << "a\rb" << QByteArray("ab");
    QTest::newRow("two lines") << "a\r\n\r\n" << QByteArray("a\\par\r\n\\par\r\n");
    // \tab needs a delimiting space before the 'b', or the reader would take "tabb" as one control
    // word.
    QTest::newRow("tab") << "a\tb" << QByteArray("a\\tab b");
    QTest::newRow("space after a control word")
        << QString::fromUtf8("é b\n c") << QByteArray("\\'e9 b\\par\r\n c");
    QTest::newRow("control characters dropped")
        << QString("\x01\x1b[31m\x7f") + QChar(0x85) + QChar(0) + "x" << QByteArray("[31mx");
    QTest::newRow("digits after an escape")
        << QString::fromUtf8("Ω1é2") << QByteArray("\\u937?1\\'e92");
    // clang-format on
}

void tst_rtfwriter::escaping()
{
    QFETCH(QString, text);
    const QByteArray rtf = Rtf::write({ piece(text) });
    // Checks the exact bytes first; the read-back below then checks that an RTF reader recovers
    // the kept form of the text.
    QTEST(body(rtf), "rtf");
    QCOMPARE(RtfReader::read(rtf).text(), RtfReader::keptText(text));
}

void tst_rtfwriter::colourTableAndRuns()
{
    // Runs shaped like a real log, in four colours, first used in the order Red, Black, Magenta,
    // Blue. This order fixes their colour-table indices.
    const QList<ChatPiece> pieces = {
        piece("\r\nRoom : ", ChatLog::Red, true, false, 12),
        piece("topic\r\n\r\n", ChatLog::Red, false, true, 12),
        piece("PM From bob : ", ChatLog::Red, false, false, 10),
        piece("hi\r\n", ChatLog::Black, false, false, 10),
        piece("Bot Replied : ", ChatLog::Magenta, false, false, 10),
        piece("hello\r\n", ChatLog::Black, false, false, 10),
        piece("carol : ", ChatLog::Blue, false, false, 10),
    };
    const QByteArray rtf = Rtf::write(pieces);
    // The header fixes ANSI code page 1252 and Arial as font 0; every \'hh escape depends on that
    // code page.
    QVERIFY2(rtf.startsWith(
                 "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"),
        rtf.constData());
    // The colour table opens with an empty entry for the default colour, then lists each distinct
    // colour once, in first-use order, so Red is \cf1 here.
    QVERIFY(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue0;"
                         "\\red255\\green0\\blue255;\\red0\\green0\\blue255;}"));

    const RtfReader::Document doc = RtfReader::read(rtf);
    QVERIFY(doc.balanced);
    // The reader reports the empty first entry as 0, so doc.colours lines up with the \cf indices.
    QCOMPARE(doc.colours,
        QList<quint32>({ 0, ChatLog::Red, ChatLog::Black, ChatLog::Magenta, ChatLog::Blue }));
    // Walks the pieces in order, matching each piece's kept text at position at and checking every
    // character's format. The final check below rules out extra characters.
    qsizetype at = 0;
    for (const ChatPiece &p : pieces) {
        const QString kept = RtfReader::keptText(p.text);
        QCOMPARE(doc.text().mid(at, kept.size()), kept);
        for (qsizetype i = at; i < at + kept.size(); ++i) {
            const RtfReader::Character &ch = doc.characters.at(i);
            QCOMPARE(ch.colour, p.colour);
            QCOMPARE(ch.bold, p.bold);
            QCOMPARE(ch.italic, p.italic);
            // Half points are twice the point size, rounded: 12 points gives 24.
            QCOMPARE(ch.halfPoints, qRound(p.pointSize * 2));
        }
        at += kept.size();
    }
    QCOMPARE(at, doc.characters.size());
}

void tst_rtfwriter::sameFormatIsOneRun()
{
    const QByteArray rtf
        = Rtf::write({ piece("a"), piece("b"), piece("c", ChatLog::Red), piece("d") });
    // Adjacent runs with the same format merge, and a change writes only what differs. a and b
    // share black (\cf1) with nothing between them; c switches to Red, which is \cf2 because black
    // was met first; d switches back.
    QCOMPARE(body(rtf), QByteArray("ab\\cf2 c\\cf1 d"));
}

void tst_rtfwriter::pointSizes_data()
{
    // Expected half points are the point size doubled and rounded half up. For example, 9.75 gives
    // 19.5, which becomes 20, and 8.2 gives 16.4, which becomes 16.
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("halfPoints");

    // clang-format off
    QTest::newRow("9.75 rounds up") << 9.75 << 20;
    QTest::newRow("8.25 rounds up") << 8.25 << 17;
    QTest::newRow("10") << 10.0 << 20;
    QTest::newRow("12") << 12.0 << 24;
    QTest::newRow("8.2 rounds down") << 8.2 << 16;
    // Sizes that are zero, negative, NaN or infinite all fall back to the 20 half points of the
    // default size.
    QTest::newRow("zero: default") << 0.0 << 20;
    QTest::newRow("negative: default") << -4.0 << 20;
    QTest::newRow("not a number: default") << qQNaN() << 20;
    QTest::newRow("infinite: default") << qInf() << 20;
    // A huge size is capped at 32766 half points, and a tiny positive one is raised to 1, so \fs
    // never gets 0.
    QTest::newRow("huge: capped") << 1e300 << 32766;
    QTest::newRow("tiny: one half point") << 1e-9 << 1;
    // clang-format on
}

void tst_rtfwriter::pointSizes()
{
    QFETCH(double, points);
    const RtfReader::Document doc
        = RtfReader::read(Rtf::write({ piece("x", 0, false, false, points) }));
    // The single character "x" must come back as exactly one character.
    QCOMPARE(doc.characters.size(), 1);
    QTEST(doc.characters.constFirst().halfPoints, "halfPoints");
}

void tst_rtfwriter::emptyLog()
{
    // An empty list still gives a balanced document whose colour table holds only the empty
    // default entry.
    const QByteArray rtf = Rtf::write({});
    const RtfReader::Document doc = RtfReader::read(rtf);
    QVERIFY(doc.balanced);
    QVERIFY(doc.characters.isEmpty());
    QVERIFY(rtf.contains("{\\colortbl ;}"));
}

void tst_rtfwriter::readBack_data()
{
    QTest::addColumn<QList<ChatPiece>>("pieces");

    // clang-format off
    QTest::newRow("exchange") << QList<ChatPiece> {
        piece("PM From bob : ", ChatLog::Red), piece("hello\r\n"),
        piece("Bot Replied : ", ChatLog::Magenta), piece("hi there\r\n") };
    QTest::newRow("hostile") << QList<ChatPiece> {
        piece("eve : ", ChatLog::Blue),
        piece("{\\rtf1 evil} <img src=x> \\par }}}{{ \\'41 \\u65?\r\n") };
    QTest::newRow("accents and beyond")
        << QList<ChatPiece> {
               piece(QString::fromUtf8("café € Ω Straße 😀\r\n"), ChatLog::Red) };
    // clang-format on
}

void tst_rtfwriter::readBack()
{
    QFETCH(QList<ChatPiece>, pieces);
    QString expected;
    for (const ChatPiece &p : pieces)
        expected += RtfReader::keptText(p.text);
    // Compares text only; balanced checks that the writer's escaping kept every brace paired.
    const RtfReader::Document doc = RtfReader::read(Rtf::write(pieces));
    QVERIFY(doc.balanced);
    QCOMPARE(doc.text(), expected);
}

// A log that has let go of its oldest lines writes the newest ones, each character in the format
// it was written in, from the head of the first line kept.
void tst_rtfwriter::trimmedLog()
{
    // The 40-line limit is far below the 300 iterations, so the log must drop its oldest lines.
    ChatLog log;
    log.setLineLimit(40);
    QList<ChatPiece> written;
    // Sets the log's current format before each write, the way chat text is logged, and records
    // each piece as written for comparison.
    const auto write = [&](const ChatPiece &p) {
        log.setColour(p.colour);
        log.setBold(p.bold);
        log.setItalic(p.italic);
        log.setPointSize(p.pointSize);
        log.write(p.text);
        written.append(p);
    };
    for (int i = 0; i < 300; ++i) {
        const QString n = QString::number(i);
        // Cycles through room headers with a blank line, PMs with an accent, bot replies, and two
        // user lines carrying RTF syntax.
        switch (i % 5) {
        case 0:
            write(piece("\r\nRoom" + n + " : ", ChatLog::Red, true, false, 12));
            write(piece("topic " + n + "\r\n\r\n", ChatLog::Red, false, true, 12));
            break;
        case 1:
            write(piece("PM From bob" + n + " : ", ChatLog::Red, false, false, 10));
            write(piece(QString::fromUtf8("café ") + n + "\r\n", ChatLog::Black, false, false, 10));
            break;
        case 2:
            write(piece("Bot Replied : ", ChatLog::Magenta, false, false, 10));
            write(piece("reply " + n + "\r\n", ChatLog::Black, false, false, 10));
            break;
        default:
            write(piece("carol" + n + " : ", ChatLog::Blue, false, false, 10));
            write(piece("{\\par} " + n + "\r\n", ChatLog::Black, false, false, 10));
        }
    }
    // Confirms that trimming took place and that the line limit held.
    QVERIFY(log.droppedLineCount() > 0);
    QVERIFY(log.lineCount() <= 40);

    // The log holds the newest pieces as written.
    const QList<ChatPiece> kept = written.mid(written.size() - log.pieces().size());
    // The log's pieces must be the tail of what was written, each with its own text and format.
    QCOMPARE(log.pieces().size(), kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        QCOMPARE(log.pieces().at(i).text, kept.at(i).text);
        QVERIFY(log.pieces().at(i).sameFormat(kept.at(i)));
    }
    // Whole lines left: what was dropped ends with a line break.
    QVERIFY(written.at(written.size() - kept.size() - 1).text.endsWith("\n"));

    // The trimmed log is written and read back, and every kept character is checked for its
    // format.
    const RtfReader::Document doc = RtfReader::read(Rtf::write(log.pieces()));
    QVERIFY(doc.balanced);
    qsizetype at = 0;
    for (const ChatPiece &p : kept) {
        const QString text = RtfReader::keptText(p.text);
        QCOMPARE(doc.text().mid(at, text.size()), text);
        for (qsizetype i = at; i < at + text.size(); ++i) {
            const RtfReader::Character &ch = doc.characters.at(i);
            QCOMPARE(ch.colour, p.colour);
            QCOMPARE(ch.bold, p.bold);
            QCOMPARE(ch.italic, p.italic);
            QCOMPARE(ch.halfPoints, qRound(p.pointSize * 2));
        }
        at += text.size();
    }
    QCOMPARE(at, doc.characters.size());
    // Each line the log counts comes back as exactly one line break.
    QCOMPARE(doc.text().count('\n'), log.lineCount());
}

void tst_rtfwriter::unrtfReadsText()
{
    // The test skips rather than fails when unrtf is not on PATH.
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty())
        QSKIP("unrtf is not installed; the check against an independent RTF reader needs it");

    // Mixes bold and italic headers, hostile RTF and HTML text, and Latin-1 and non-1252
    // characters.
    const QList<ChatPiece> pieces = {
        piece("\r\nIndia:1 : ", ChatLog::Red, true, false, 12),
        piece("welcome\r\n\r\n", ChatLog::Red, false, true, 12),
        piece("PM From bob : ", ChatLog::Red, false, false, 10),
        piece(QString::fromUtf8("{\\rtf1 evil} <img src=x> café € Ω\r\n"), ChatLog::Black),
        piece("Bot Replied : ", ChatLog::Magenta),
        piece("ok\r\n", ChatLog::Black),
        piece("carol : ", ChatLog::Blue),
        piece(QString::fromUtf8("über \\par } {\r\n"), ChatLog::Black),
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("discussion.rtf");
    QString error;
    // On failure, error explains why, and that text becomes the test message.
    QVERIFY2(Rtf::save(path, pieces, &error), qPrintable(error));

    QProcess html;
    // Waits at most 30 s for unrtf, then requires a zero exit code.
    html.start(unrtf, { "--html", path });
    QVERIFY(html.waitForFinished(30000));
    QCOMPARE(html.exitCode(), 0);
    const HtmlReading reading = fromUnrtfHtml(QString::fromUtf8(html.readAllStandardOutput()));

    QString expected;
    QList<quint32> colours;
    for (const ChatPiece &p : pieces) {
        const QString text = RtfReader::keptText(p.text);
        expected += text;
        // Expected colour per character, built from each piece's kept text length.
        colours.append(QList<quint32>(text.size(), p.colour));
    }
    QCOMPARE(reading.text, expected);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Line breaks are compared as text only; only the other characters have their colour
        // checked.
        if (expected.at(i) != '\n')
            QCOMPARE(reading.colours.at(i), colours.at(i));
    }

    // The plain-text reading agrees on the ASCII lines.
    QProcess text;
    text.start(unrtf, { "--text", path });
    QVERIFY(text.waitForFinished(30000));
    const QByteArray out = text.readAllStandardOutput();
    QVERIFY2(out.contains("India:1 : welcome\n"), out.constData());
    QVERIFY2(out.contains("Bot Replied : ok\n"), out.constData());
    // Stops before "café", as the plain-text check covers only the ASCII part of the lines.
    QVERIFY2(out.contains("PM From bob : {\\rtf1 evil} <img src=x> caf"), out.constData());
}

void tst_rtfwriter::saveReplacesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("discussion.rtf");
    QString error;
    QVERIFY(Rtf::save(path, { piece("first\r\n") }, &error));
    // A second save to the same path must succeed and leave error untouched.
    QVERIFY(Rtf::save(path, { piece("second\r\n") }, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(RtfReader::read(fileBytes(path)).text(), QString("second\n"));
    // Only the target file is left in the folder, so a save leaves no side file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({ "discussion.rtf" }));
}

void tst_rtfwriter::failedSaveKeepsFormerFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("discussion.rtf");
    {
        // Sets up an earlier file with the content "former" that the failing save must not touch.
        QFile former(path);
        QVERIFY(former.open(QIODevice::WriteOnly));
        former.write("former");
    }
    QString error;
    bool saved = true;
    {
        // Files of the process may not grow past 1 KiB: holds for root too, unlike modes.
        FileSizeLimit limit;
        QVERIFY(limit.set(1024));
        // 5000 characters cannot fit under the 1024-byte limit, so the write must fail.
        saved = Rtf::save(path, { piece(QString(5000, 'x')) }, &error);
    }

    QVERIFY(!saved);
    QVERIFY(error.contains(path));
    // The message must carry a real reason after the path: at least 16 more characters, and not
    // "Unknown error".
    QVERIFY2(error.size() > path.size() + 16 && !error.contains("Unknown error"),
        qPrintable(error)); // a reason follows the path
    // The earlier content is intact and no partial or temporary file remains.
    QCOMPARE(fileBytes(path), QByteArray("former"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({ "discussion.rtf" }));
}

void tst_rtfwriter::saveIntoMissingFolder()
{
    QTemporaryDir dir;
    // The subfolder "missing" does not exist, and save is expected to fail rather than create it.
    const QString path = dir.filePath("missing/discussion.rtf");
    QString error;
    QVERIFY(!Rtf::save(path, { piece("x") }, &error));
    QVERIFY(error.contains(path));
    // A failed save leaves no file at the target path.
    QVERIFY(!QFile::exists(path));
}

// Runs the test slots without a GUI application.
QTEST_GUILESS_MAIN(tst_rtfwriter)
#include "tst_rtfwriter.moc"
