/*
 * Parses RTF bytes into a flat list of characters, each carrying the colour, bold, italic and size
 * in force where it appeared, so tests can check what the writer produced. read walks the bytes
 * once. It saves the group-scoped state on each '{' and restores it on '}', and records whether
 * the input forms exactly one well-formed outer group. keptText gives the text expected after the
 * writer's filtering, for comparison with Document::text.
 */
#pragma once

#include "core/ansi.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A small RTF reader for checking what the RTF writer produces: text, paragraphs, tabs,
// \'hh and \uN, the colour table and the \cf, \b, \i and \fs runs. Groups of the font table and
// ignorable destinations are skipped; other control words are ignored.
namespace RtfReader {

struct Character
{
    QChar c;
    quint32 colour = 0; // 0xRRGGBB; the automatic colour reads as black
    bool bold = false;
    bool italic = false;
    // 24 half-points is the size RTF assumes when no \fs is given.
    int halfPoints = 24;
};

struct Document
{
    QList<quint32> colours; // index 0 is the automatic colour
    QList<Character> characters;
    // Every "}" closes a "{", the first "{" opens the document and its "}" ends it.
    bool balanced = false;

    QString text() const
    {
        QString out;
        for (const Character &ch : characters)
            out += ch.c;
        return out;
    }
};

// What survives the writer: carriage returns, control characters other than line feed and tab,
// and unpaired surrogates are dropped.
inline QString keptText(const QString &text)
{
    // Keeps line feed and tab, drops other codes below 0x20 and 0x7F to 0x9F, and keeps everything
    // else that is not a surrogate.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\n' || c == u'\t') {
            out += QChar(c);
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            continue;
        } else if (QChar::isHighSurrogate(c)) {
            // A high surrogate is kept only together with the low surrogate after it, and both are
            // consumed in one step. A lone low surrogate reaches no branch that keeps it, so it is
            // dropped.
            if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out += QChar(c);
                out += text.at(++i);
            }
        } else if (!QChar::isLowSurrogate(c)) {
            out += QChar(c);
        }
    }
    return out;
}

inline Document read(const QByteArray &rtf)
{
    struct State
    {
        int colourIndex = 0;
        bool bold = false;
        bool italic = false;
        int halfPoints = 24;
        bool skip = false;
        bool colourTable = false;
        int fallback = 1;
    };

    Document doc;
    QList<State> stack;
    State state;
    int depth = 0;
    bool ended = false;
    bool broken = false;
    int skipFallback = 0;
    int red = 0, green = 0, blue = 0;

    const auto put = [&](QChar c) {
        if (skipFallback > 0) {
            --skipFallback;
            return;
        }
        if (state.skip || state.colourTable || depth == 0)
            return;
        Character ch;
        ch.c = c;
        // A \cf index past the table reads as 0, the same as the automatic colour.
        ch.colour = state.colourIndex >= 0 && state.colourIndex < doc.colours.size()
            ? doc.colours.at(state.colourIndex)
            : 0;
        ch.bold = state.bold;
        ch.italic = state.italic;
        ch.halfPoints = state.halfPoints;
        doc.characters.append(ch);
    };
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    const qsizetype size = rtf.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = rtf.at(i);
        // After the outer group closes, only line breaks may follow.
        if (ended) {
            if (c != '\r' && c != '\n')
                broken = true;
            continue;
        }
        if (c == '{') {
            // A second top-level group breaks the document.
            if (depth == 0 && i != 0)
                broken = true;
            stack.append(state);
            ++depth;
        } else if (c == '}') {
            if (depth == 0) {
                broken = true;
                continue;
            }
            state = stack.takeLast();
            if (--depth == 0)
                ended = true;
        } else if (c == '\r' || c == '\n') {
            continue;
        } else if (c == ';' && state.colourTable) {
            // For "\red255\green0\blue0;" this appends 0xFF0000. The leading ';' of "{\colortbl;"
            // has no components, so it appends 0 as entry 0.
            doc.colours.append(quint32(red << 16 | green << 8 | blue));
            red = green = blue = 0;
        } else if (c != '\\') {
            if (depth == 0)
                broken = true;
            // A plain byte is decoded to one character through Ansi::toText.
            put(Ansi::toText(QByteArray(1, c)).at(0));
        } else if (i + 1 >= size) {
            broken = true;
        } else {
            const char next = rtf.at(++i);
            if (next == '\\' || next == '{' || next == '}') {
                put(QLatin1Char(next));
            } else if (next == '\'') {
                bool ok = false;
                // Takes exactly two hex digits and steps past them even when they do not parse.
                const uint byte = rtf.mid(i + 1, 2).toUInt(&ok, 16);
                i += 2;
                if (!ok)
                    broken = true;
                else
                    put(Ansi::toText(QByteArray(1, char(byte))).at(0));
            } else if (next == '*') {
                // \* makes the rest of the current group ignorable.
                state.skip = true;
            } else if (next == '\r' || next == '\n') {
                put(QLatin1Char('\n'));
            } else if (isLetter(next)) {
                // Reads the letters of the control word, then an optional '-' and digits as its
                // parameter. For "\fs20 x" the word is "fs", the number is 20, and the space is
                // consumed.
                qsizetype end = i;
                while (end < size && isLetter(rtf.at(end)))
                    ++end;
                const QByteArray word = rtf.mid(i, end - i);
                qsizetype numberEnd = end;
                if (numberEnd < size && rtf.at(numberEnd) == '-')
                    ++numberEnd;
                while (numberEnd < size && isDigit(rtf.at(numberEnd)))
                    ++numberEnd;
                bool hasNumber = false;
                const int number = rtf.mid(end, numberEnd - end).toInt(&hasNumber);
                // i is left on the control word's last byte, or on its delimiting space, because
                // the loop's ++i moves past it.
                i = numberEnd;
                // A delimiting space belongs to the control word; anything else is read next.
                if (i >= size || rtf.at(i) != ' ')
                    --i;

                // skip lives in State, so the skipping ends at the group's closing '}'.
                if (word == "fonttbl" || word == "stylesheet" || word == "info")
                    state.skip = true;
                else if (word == "colortbl")
                    state.colourTable = true;
                else if (word == "red")
                    red = number;
                else if (word == "green")
                    green = number;
                else if (word == "blue")
                    blue = number;
                else if (word == "par" || word == "line")
                    put(QLatin1Char('\n'));
                else if (word == "tab")
                    put(QLatin1Char('\t'));
                else if (word == "cf")
                    state.colourIndex = number;
                else if (word == "b")
                    state.bold = !hasNumber || number != 0;
                else if (word == "i")
                    state.italic = !hasNumber || number != 0;
                else if (word == "fs")
                    state.halfPoints = number;
                else if (word == "plain") {
                    // \plain resets character formatting but leaves skip and the colour table
                    // untouched.
                    state.colourIndex = 0;
                    state.bold = state.italic = false;
                    state.halfPoints = 24;
                } else if (word == "uc")
                    state.fallback = number;
                else if (word == "u") {
                    put(QChar(char16_t(number < 0 ? number + 65536 : number)));
                    skipFallback = state.fallback;
                }
            }
            // Other control symbols (\~, \-, \_) carry nothing the writer produces.
        }
    }
    // Balanced only if the outer group closed, nothing stray was seen, and the depth is back at 0.
    doc.balanced = ended && !broken && depth == 0;
    return doc;
}

} // namespace RtfReader
