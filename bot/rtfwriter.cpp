#include "bot/rtfwriter.h"

#include "core/ansi.h"
#include "core/savefile.h"

#include <cmath>

namespace {

constexpr double DefaultPointSize = ChatLog::DefaultPointSize;

// Half points as \fs wants them; sizes a rich-text box cannot show fall back to the default.
int halfPoints(double points)
{
    if (!std::isfinite(points) || points <= 0)
        points = DefaultPointSize;
    return int(std::lround(qBound(0.5, points, 16383.0) * 2));
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

void appendHex(QByteArray &out, uchar byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// One UTF-16 unit beyond Windows-1252: \uN with N signed, then '?' for readers without Unicode.
void appendUnicode(QByteArray &out, char16_t unit)
{
    out += "\\u";
    out += QByteArray::number(int(qint16(unit)));
    out += '?';
}

// The characters of one run. Line feeds end paragraphs; carriage returns (alone or before a
// line feed) add nothing; other control characters and unpaired surrogates are dropped.
void appendText(QByteArray &out, const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\n') {
            out += "\\par\r\n";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (isControl(c)) {
            continue;
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c < 0x80) {
            out += char(c);
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                appendUnicode(out, c);
                appendUnicode(out, text.at(++i).unicode());
            }
        } else if (QChar::isLowSurrogate(c)) {
            continue;
        } else if (c <= 0xFF) {
            appendHex(out, uchar(c));
        } else {
            const QByteArray byte = Ansi::toBytes(QString(QChar(c)));
            if (byte != "?")
                appendHex(out, uchar(byte.at(0))); // one of 0x80..0x9F
            else
                appendUnicode(out, c);
        }
    }
}

struct RunFormat
{
    int colourIndex = -1;
    bool bold = false;
    bool italic = false;
    int halfPoints = -1;
};

} // namespace

namespace Rtf {

QByteArray write(const QList<ChatPiece> &pieces)
{
    QList<quint32> colours;
    for (const ChatPiece &piece : pieces) {
        const quint32 rgb = piece.colour & 0xFFFFFF;
        if (!colours.contains(rgb))
            colours.append(rgb);
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0"
                     "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                     "{\\colortbl ;";
    for (const quint32 rgb : colours) {
        out += "\\red" + QByteArray::number(rgb >> 16) + "\\green"
            + QByteArray::number((rgb >> 8) & 0xFF) + "\\blue" + QByteArray::number(rgb & 0xFF)
            + ';';
    }
    out += "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs" + QByteArray::number(halfPoints(DefaultPointSize))
        + ' ';

    // Only what changes between runs is written, so pieces of one format read as one run.
    RunFormat current;
    current.halfPoints = halfPoints(DefaultPointSize);
    for (const ChatPiece &piece : pieces) {
        RunFormat wanted;
        wanted.colourIndex = int(colours.indexOf(piece.colour & 0xFFFFFF)) + 1;
        wanted.bold = piece.bold;
        wanted.italic = piece.italic;
        wanted.halfPoints = halfPoints(piece.pointSize);

        QByteArray controls;
        if (wanted.colourIndex != current.colourIndex)
            controls += "\\cf" + QByteArray::number(wanted.colourIndex);
        if (wanted.bold != current.bold)
            controls += wanted.bold ? "\\b" : "\\b0";
        if (wanted.italic != current.italic)
            controls += wanted.italic ? "\\i" : "\\i0";
        if (wanted.halfPoints != current.halfPoints)
            controls += "\\fs" + QByteArray::number(wanted.halfPoints);
        if (!controls.isEmpty())
            out += controls + ' ';
        current = wanted;

        appendText(out, piece.text);
    }
    out += "}\r\n";
    return out;
}

bool save(const QString &path, const QList<ChatPiece> &pieces, QString *error)
{
    QString reason;
    if (!SaveFile::writeWhole(path, write(pieces), &reason)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        return false;
    }
    if (error)
        error->clear();
    return true;
}

} // namespace Rtf
