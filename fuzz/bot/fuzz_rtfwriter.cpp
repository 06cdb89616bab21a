// Arbitrary texts and formats through the RTF writer. Besides crashes it checks that the output
// is 7-bit text with balanced braces, and that an RTF reader gets back every character the writer
// keeps, each in the colour, weight, slant and size of its piece.
#include "bot/rtfwriter.h"

#include "tests/bot/rtfreader.h"

#include <cmath>
#include <cstdlib>

namespace {

// Logs which check failed and aborts, so the fuzzer records the input as a crash.
void check(bool condition, const char *what)
{
    if (!condition) {
        qWarning("fuzz_rtfwriter: %s", what);
        std::abort();
    }
}

// The size the reader should report, in half points: sizes that are not finite or not positive
// fall back to ChatLog::DefaultPointSize, the rest are clamped to 0.5 through 16383 points; e.g.
// 8.25 gives 16.5, rounded to 17, and 1e300 gives 32766.
int expectedHalfPoints(double points)
{
    if (!std::isfinite(points) || points <= 0)
        points = ChatLog::DefaultPointSize;
    return int(std::lround(qBound(0.5, points, 16383.0) * 2));
}

// Hands out the fuzz bytes in order; past the end every byte reads as 0 without advancing, so a
// piece cut short still gets a format, a colour and a length.
class Input
{
public:
    Input(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    { }
    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_at++]; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A piece: a format byte, a length byte, then that many UTF-16 units, two bytes each.
QList<ChatPiece> piecesOf(Input &in)
{
    static const quint32 palette[] = { ChatLog::Black, ChatLog::Red, ChatLog::Blue,
        ChatLog::Magenta, 0x00FF00, 0xFFFFFF, 0x123456 };
    static const double sizes[]
        = { ChatLog::DefaultPointSize, 8.25, 10, 12, 0, -3, qQNaN(), 1e300 };
    QList<ChatPiece> pieces;
    while (!in.atEnd()) {
        const uint8_t format = in.byte();
        ChatPiece piece;
        piece.bold = format & 1;
        piece.italic = format & 2;
        // Bits 2 to 4 pick a palette colour; the value 7 reads four more bytes as a full 32-bit
        // colour, whose top byte the checks below mask off.
        const int colourChoice = (format >> 2) & 7;
        if (colourChoice < 7)
            piece.colour = palette[colourChoice];
        else
            piece.colour = quint32(in.byte()) << 24 | quint32(in.byte()) << 16
                | quint32(in.byte()) << 8 | in.byte();
        // The top three bits index all eight sizes, zero, negative, NaN and huge ones among them.
        piece.pointSize = sizes[format >> 5];
        const int length = in.byte();
        // Up to 255 UTF-16 units, low byte first; input that runs out ends the text early.
        for (int i = 0; i < length && !in.atEnd(); ++i) {
            const uint8_t low = in.byte();
            piece.text += QChar(char16_t(low | in.byte() << 8));
        }
        pieces.append(piece);
    }
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const QList<ChatPiece> pieces = piecesOf(in);
    const QByteArray rtf = Rtf::write(pieces);

    // Every output byte must be printable ASCII, CR or LF.
    for (const char c : rtf)
        check(uchar(c) < 0x80 && (uchar(c) >= 0x20 || c == '\r' || c == '\n'),
            "a byte that is not 7-bit text");

    const RtfReader::Document doc = RtfReader::read(rtf);
    check(doc.balanced, "braces do not balance");

    // The colours used, in order of first use, each once, with the top byte dropped; the reader's
    // table must hold the automatic colour and then exactly these.
    QList<quint32> used;
    for (const ChatPiece &piece : pieces) {
        if (!used.contains(piece.colour & 0xFFFFFF))
            used.append(piece.colour & 0xFFFFFF);
    }
    check(doc.colours == QList<quint32> { 0 } + used, "colour table"); // 0: the automatic colour

    // at walks the reader's characters, so each piece's kept text must appear there in one run, in
    // the order of the pieces.
    qsizetype at = 0;
    for (const ChatPiece &piece : pieces) {
        // Only the characters keptText returns are compared; any others in the piece are not
        // expected in the output.
        const QString kept = RtfReader::keptText(piece.text);
        check(at + kept.size() <= doc.characters.size(), "text lost");
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const RtfReader::Character &ch = doc.characters.at(at + i);
            check(ch.c == kept.at(i), "text differs");
            check(ch.colour == (piece.colour & 0xFFFFFF), "colour differs");
            check(ch.bold == piece.bold && ch.italic == piece.italic, "weight or slant differs");
            check(ch.halfPoints == expectedHalfPoints(piece.pointSize), "size differs");
        }
        at += kept.size();
    }
    // The output holds no character beyond those of the pieces.
    check(at == doc.characters.size(), "text added");
    return 0;
}
