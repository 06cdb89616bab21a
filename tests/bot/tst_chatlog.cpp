/*
 * Tests the chat log that stores written text as pieces, each carrying the format current when it
 * was written: colour, bold, italic and point size. Setters change the current format, and it
 * stays for later writes. Each non-empty write appends one piece and emits appended with it. Past
 * the line bound (counted by line feeds) or the character bound, whole oldest pieces leave in one
 * trim, down to a tenth below the bound, and trimmed reports how many pieces left.
 * droppedLineCount counts each line that left, wholly or in part, and the data-driven cases trace
 * these bounds with exact counts.
 */
#include "bot/chatlog.h"

#include <QSignalSpy>
#include <QTest>

class tst_chatlog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyInTheDefaultFormat();
    void writeUsesTheCurrentFormat();
    void formatStaysUntilChanged();
    void eachWriteIsOnePiece();
    void emptyWriteAddsNothing();
    void invalidPointSizeIgnored_data();
    void invalidPointSizeIgnored();
    void linesCountLineFeeds_data();
    void linesCountLineFeeds();
    void trimsOldestPiecesPastLineLimit();
    void pieceOfManyLinesLeavesWhole();
    void loweringTheLimitTrims();
    void trimsPastCharacterLimit();
    void trimsInChunks_data();
    void trimsInChunks();
    void characterBoundTrimsInChunks();
    void droppedLinesCounted_data();
    void droppedLinesCounted();
};

namespace {

// Line `number` as the reply engine writes a room message: the sender, then the text.
void writeRoomLine(ChatLog &log, int number)
{
    // Two pieces per line, head in blue and then text in black ending in CR LF, so each line costs
    // two pieces and starts blue; trimsInChunks relies on both when it expects 2 * kept pieces and
    // a blue first piece.
    log.write(QStringLiteral("user%1 : ").arg(number), ChatLog::Blue);
    log.write(QStringLiteral("line %1\r\n").arg(number), ChatLog::Black);
}

// Builds the plain text writeRoomLine leaves for lines first to last inclusive, both %1 markers
// taking the same number; it is empty when first is past last.
QString roomLines(int first, int last)
{
    QString text;
    for (int i = first; i <= last; ++i)
        text += QStringLiteral("user%1 : line %1\r\n").arg(i);
    return text;
}

} // namespace

void tst_chatlog::startsEmptyInTheDefaultFormat()
{
    ChatLog log;
    QVERIFY(log.pieces().isEmpty());
    QCOMPARE(log.plainText(), QString());
    QCOMPARE(log.lineCount(), 0);
    QCOMPARE(log.lineLimit(), ChatLog::DefaultLineLimit);
    const ChatPiece format = log.currentFormat();
    QCOMPARE(format.colour, ChatLog::Black);
    QCOMPARE(format.bold, false);
    QCOMPARE(format.italic, false);
    QCOMPARE(format.pointSize, ChatLog::DefaultPointSize);
}

void tst_chatlog::writeUsesTheCurrentFormat()
{
    ChatLog log;
    QSignalSpy appended(&log, &ChatLog::appended);

    // As the join writes the room header.
    log.setBold(true);
    log.setColour(ChatLog::Red);
    log.setPointSize(12);
    // write(text) with no colour takes the whole current format, so this piece is bold, red and 12
    // points.
    log.write("\r\nIndia:1 : ");
    log.setBold(false);
    log.setItalic(true);
    // The topic keeps red and 12 points from the earlier setters; only bold and italic changed.
    log.write("topic\r\n\r\n");

    QCOMPARE(log.pieces().size(), 2);
    const ChatPiece &room = log.pieces().at(0);
    QCOMPARE(room.text, QString("\r\nIndia:1 : "));
    QCOMPARE(room.colour, ChatLog::Red);
    QVERIFY(room.bold);
    QVERIFY(!room.italic);
    QCOMPARE(room.pointSize, 12.0);
    const ChatPiece &topic = log.pieces().at(1);
    QVERIFY(!topic.bold);
    QVERIFY(topic.italic);
    QCOMPARE(topic.colour, ChatLog::Red);

    QCOMPARE(appended.size(), 2);
    // appended carries a copy of the piece as its first argument; the second emission is the
    // topic.
    const ChatPiece signalled = appended.at(1).at(0).value<ChatPiece>();
    QCOMPARE(signalled.text, topic.text);
    QVERIFY(signalled.sameFormat(topic));
}

void tst_chatlog::formatStaysUntilChanged()
{
    ChatLog log;
    log.setItalic(true);
    log.setPointSize(10);
    log.write("PM From bob : ", ChatLog::Red);
    log.write("hi\r\n", ChatLog::Black);

    // write(text, colour) changes the colour only, and the colour stays.
    const ChatPiece &text = log.pieces().at(1);
    QCOMPARE(text.colour, ChatLog::Black);
    QVERIFY(text.italic);
    QCOMPARE(text.pointSize, 10.0);
    QCOMPARE(log.currentFormat().colour, ChatLog::Black);

    // 0xFF123456 is stored as 0x123456: only the low 24 bits are kept.
    log.setColour(0xFF123456); // the high byte is not a colour
    QCOMPARE(log.currentFormat().colour, quint32(0x123456));
}

void tst_chatlog::eachWriteIsOnePiece()
{
    ChatLog log;
    QSignalSpy appended(&log, &ChatLog::appended);
    log.write("a", ChatLog::Black);
    // Two writes in the same format still give two pieces; writes are not merged.
    log.write("b", ChatLog::Black);
    QCOMPARE(log.pieces().size(), 2);
    QCOMPARE(appended.size(), 2);
    QCOMPARE(appended.at(1).at(0).value<ChatPiece>().text, QString("b"));
    QCOMPARE(log.plainText(), QString("ab"));
}

void tst_chatlog::emptyWriteAddsNothing()
{
    ChatLog log;
    QSignalSpy appended(&log, &ChatLog::appended);
    // An empty write adds no piece and emits nothing, yet its colour still becomes the current
    // one.
    log.write(QString(), ChatLog::Red);
    QVERIFY(log.pieces().isEmpty());
    QCOMPARE(appended.size(), 0);
    QCOMPARE(log.currentFormat().colour, ChatLog::Red);
}

void tst_chatlog::invalidPointSizeIgnored_data()
{
    QTest::addColumn<double>("points");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1.0;
    QTest::newRow("not a number") << qQNaN();
    QTest::newRow("infinite") << qInf();
}

void tst_chatlog::invalidPointSizeIgnored()
{
    ChatLog log;
    log.setPointSize(12);
    QFETCH(double, points);
    // Zero, negative, NaN and infinite sizes are all ignored, so the earlier 12 stays.
    log.setPointSize(points);
    QCOMPARE(log.currentFormat().pointSize, 12.0);
}

void tst_chatlog::linesCountLineFeeds_data()
{
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<int>("lines");

    QTest::newRow("none") << QStringList { "PM From bob : ", "hi" } << 0;
    QTest::newRow("CR LF") << QStringList { "hi\r\n", "ho\r\n" } << 2;
    QTest::newRow("LF alone") << QStringList { "a\nb\n" } << 2;
    // Only LF counts as a line: a lone CR adds none, and a CR ending one write plus the LF
    // starting the next make one line.
    QTest::newRow("CR alone is no line") << QStringList { "a\rb\r" } << 0;
    QTest::newRow("CR and LF in two writes") << QStringList { "a\r", "\nb" } << 1;
}

void tst_chatlog::linesCountLineFeeds()
{
    QFETCH(QStringList, writes);
    ChatLog log;
    for (const QString &text : writes)
        log.write(text);
    QTEST(int(log.lineCount()), "lines");
    // plainText is the writes joined with nothing between them.
    QCOMPARE(log.plainText(), writes.join(QString()));
}

void tst_chatlog::trimsOldestPiecesPastLineLimit()
{
    ChatLog log;
    log.setLineLimit(2);
    QSignalSpy trimmed(&log, &ChatLog::trimmed);

    const auto exchange = [&](const QString &user, const QString &text) {
        log.write("PM From " + user + " : ", ChatLog::Red);
        log.write(text + "\r\n", ChatLog::Black);
    };
    exchange("a", "one");
    exchange("b", "two");
    QCOMPARE(trimmed.size(), 0);
    QCOMPARE(log.lineCount(), 2);

    // The third line's line feed pushes out the first line: its head and its text.
    log.write("PM From c : ", ChatLog::Red);
    QCOMPARE(trimmed.size(), 0);
    // The head write has no line feed, so nothing trims; the text's CR LF makes three lines over a
    // limit of two, and both pieces of the first exchange leave together, so trimmed carries 2 and
    // the log again opens with a red head.
    log.write("three\r\n", ChatLog::Black);
    QCOMPARE(trimmed.size(), 1);
    QCOMPARE(trimmed.at(0).at(0).toInt(), 2);
    QCOMPARE(log.lineCount(), 2);
    QCOMPARE(log.plainText(), QString("PM From b : two\r\nPM From c : three\r\n"));
    QCOMPARE(log.pieces().constFirst().colour, ChatLog::Red);
}

void tst_chatlog::pieceOfManyLinesLeavesWhole()
{
    ChatLog log;
    log.setLineLimit(3);
    QSignalSpy trimmed(&log, &ChatLog::trimmed);
    log.write("1\r\n2\r\n3\r\n");
    // With a limit of 3, a tenth rounds to 0, so the target is 3; four lines are over it, and the
    // first piece can only leave whole, taking all three of its lines and leaving one.
    log.write("4\r\n");
    QCOMPARE(trimmed.size(), 1);
    QCOMPARE(log.plainText(), QString("4\r\n"));
    QCOMPARE(log.lineCount(), 1);

    // A piece past the limit on its own leaves at once, after the view has been told of it.
    QSignalSpy appended(&log, &ChatLog::appended);
    // 1 + 4 = 5 lines; dropping "4\r\n" leaves 4, still over 3, so the new piece leaves as well
    // and trimmed carries 2.
    log.write("a\nb\nc\nd\n");
    QCOMPARE(appended.size(), 1);
    QCOMPARE(trimmed.size(), 2);
    QCOMPARE(trimmed.at(1).at(0).toInt(), 2);
    QVERIFY(log.pieces().isEmpty());
    QCOMPARE(log.lineCount(), 0);
    QCOMPARE(log.characterCount(), 0);
}

void tst_chatlog::loweringTheLimitTrims()
{
    ChatLog log;
    for (int i = 0; i < 10; ++i)
        log.write(QString::number(i) + "\r\n");
    QSignalSpy trimmed(&log, &ChatLog::trimmed);
    // Lowering the limit trims at once: 10 lines against a target of 4 drop six one-line pieces in
    // a single trim.
    log.setLineLimit(4);
    QCOMPARE(trimmed.size(), 1);
    QCOMPARE(trimmed.at(0).at(0).toInt(), 6);
    QCOMPARE(log.plainText(), QString("6\r\n7\r\n8\r\n9\r\n"));

    // A negative limit is clamped to 0, which removes every piece.
    log.setLineLimit(-5);
    QCOMPARE(log.lineLimit(), 0);
    QVERIFY(log.pieces().isEmpty());
}

void tst_chatlog::trimsPastCharacterLimit()
{
    ChatLog log;
    log.setCharacterLimit(10);
    log.write("0123456\r\n");
    QCOMPARE(log.characterCount(), 9);
    QSignalSpy trimmed(&log, &ChatLog::trimmed);
    // "ab" makes 11 characters, over 10, so the log trims down to 9: the 9-character first piece
    // leaves whole, leaving 2 characters and no line feed.
    log.write("ab");
    QCOMPARE(trimmed.size(), 1);
    QCOMPARE(log.plainText(), QString("ab"));
    QCOMPARE(log.characterCount(), 2);
    QCOMPARE(log.lineCount(), 0);
}

void tst_chatlog::trimsInChunks_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("trims");

    // clang-format off
    QTest::newRow("at the bound: none leave")            << 100 << 100 << 100 << 0;
    // A trim goes down to limit - limit / 10, so past 100 lines it keeps 90, and 10 more lines fit
    // before the next trim.
    QTest::newRow("one past: down a tenth below")        << 100 << 101 <<  90 << 1;
    QTest::newRow("the chunk's room filled again")       << 100 << 111 << 100 << 1;
    QTest::newRow("one past again: the next chunk")      << 100 << 112 <<  90 << 2;
    QTest::newRow("ten times the bound")                 << 100 << 1000 <<  98 << 82;
    QTest::newRow("bound below ten: a line at a time")   <<   9 <<  20 <<   9 << 11;
    // 10 / 10 is 1, so the eleventh line trims down to 9.
    QTest::newRow("bound of ten: a line a chunk")        <<  10 <<  11 <<   9 <<  1;
    QTest::newRow("the default bound")                   << ChatLog::DefaultLineLimit
                                                         << ChatLog::DefaultLineLimit + 1
                                                         << ChatLog::DefaultLineLimit * 9 / 10 << 1;
    // clang-format on
}

// Past the line bound, whole lines leave, oldest first, down to a tenth below the bound, in one
// trim; the log holds the newest lines in their order, each with its head.
void tst_chatlog::trimsInChunks()
{
    QFETCH(int, limit);
    QFETCH(int, written);
    QFETCH(int, kept);
    ChatLog log;
    log.setLineLimit(limit);
    QSignalSpy trimmed(&log, &ChatLog::trimmed);
    qsizetype piecesLeft = 0;
    // Sums the piece counts the trimmed emissions carry, so two pieces must leave for every line.
    connect(&log, &ChatLog::trimmed, this, [&](int count) { piecesLeft += count; });
    for (int i = 0; i < written; ++i) {
        writeRoomLine(log, i);
        // The bound must hold after every single write, not only at the end.
        QVERIFY(log.lineCount() <= limit);
    }
    QCOMPARE(int(log.lineCount()), kept);
    QTEST(int(trimmed.size()), "trims");
    QCOMPARE(piecesLeft, 2 * (written - kept));
    QCOMPARE(log.pieces().size(), 2 * kept);
    // A trim never leaves a line's text without its head, so the log still opens with a blue head.
    QCOMPARE(log.pieces().constFirst().colour, ChatLog::Blue);
    QCOMPARE(log.plainText(), roomLines(written - kept, written - 1));
    QCOMPARE(log.droppedLineCount(), written - kept);
}

// Past the character bound, the oldest pieces leave down to a tenth below it, in one trim; the
// room that leaves takes the next lines without trimming.
void tst_chatlog::characterBoundTrimsInChunks()
{
    ChatLog log;
    log.setCharacterLimit(2000);
    // Each line is 20 characters: "user007 : " and "line 007\r\n".
    const auto writeHead = [&](int i) {
        log.write(QStringLiteral("user%1 : ").arg(i, 3, 10, QLatin1Char('0')), ChatLog::Blue);
    };
    const auto writeText = [&](int i) {
        log.write(QStringLiteral("line %1\r\n").arg(i, 3, 10, QLatin1Char('0')), ChatLog::Black);
    };
    for (int i = 0; i < 100; ++i) {
        writeHead(i);
        writeText(i);
    }
    QCOMPARE(log.characterCount(), 2000);
    QSignalSpy trimmed(&log, &ChatLog::trimmed);

    // The head of line 100 passes the bound: lines 0 to 9 leave, and the head of line 10.
    writeHead(100);
    QCOMPARE(trimmed.size(), 1);
    QCOMPARE(trimmed.at(0).at(0).toInt(), 21);
    QCOMPARE(log.characterCount(), 1800);
    QVERIFY(log.plainText().startsWith(QStringLiteral("line 010\r\nuser011 : line 011\r\n")));
    QCOMPARE(log.droppedLineCount(), 11);
    writeText(100);
    for (int i = 101; i < 110; ++i) {
        writeHead(i);
        writeText(i);
    }
    QCOMPARE(trimmed.size(), 1);
    QCOMPARE(log.characterCount(), 1990);
    QVERIFY(log.plainText().endsWith(QStringLiteral("user109 : line 109\r\n")));
    QCOMPARE(log.droppedLineCount(), 11);
}

void tst_chatlog::droppedLinesCounted_data()
{
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<int>("characterLimit");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("dropped");

    // clang-format off
    QTest::newRow("nothing past the bound")
        << QStringList { "ab : ", "one\r\n" } << 100 << "ab : one\r\n" << 0;
    // 31 characters are over 25, target 23: the first piece (6) leaves, 25 is still over, so the
    // second (3) leaves too, giving 22; lines a, b and c make 3.
    QTest::newRow("whole lines")
        << QStringList { "a\r\nb\r\n", "c\r\n", "12345678901234567890\r\n" } << 25
        << "12345678901234567890\r\n" << 3;
    // 24 characters are over 20, target 18: the head "abc : " leaves, and its line counts though
    // its text stays.
    QTest::newRow("the head of a line counts as the line")
        << QStringList { "abc : ", "0123456789\r\n", "def : " } << 20
        << "0123456789\r\ndef : " << 1;
    // "x\r\n" makes 21, target 18, so the text of that same line leaves; it was counted in the
    // first trim and is not counted again.
    QTest::newRow("a line that left in two trims counts once")
        << QStringList { "abc : ", "0123456789\r\n", "def : ", "x\r\n" } << 20
        << "def : x\r\n" << 1;
    // 23 characters are over 20, target 18: both short pieces leave (5 characters); the line
    // closed by the split CR LF counts, and so does the line begun by "bc", whose rest stays.
    QTest::newRow("CR and LF in two pieces")
        << QStringList { "a\r", "\nbc", "012345678901234567" } << 20
        << "012345678901234567" << 2;
    // 31 characters are over 10, target 9, so both pieces leave; the x line, the line ending in o
    // and the unfinished y line make 3.
    QTest::newRow("a piece over the bound on its own")
        << QStringList { "x\r\n", "0123456789abcdefghijklmno\r\ny" } << 10 << "" << 3;
    // clang-format on
}

// Each line that left, wholly or in part, is counted once.
void tst_chatlog::droppedLinesCounted()
{
    QFETCH(QStringList, writes);
    QFETCH(int, characterLimit);
    ChatLog log;
    log.setCharacterLimit(characterLimit);
    for (const QString &text : writes)
        log.write(text);
    QTEST(log.plainText(), "kept");
    QTEST(int(log.droppedLineCount()), "dropped");
}

QTEST_GUILESS_MAIN(tst_chatlog)
#include "tst_chatlog.moc"
