/*
 * Keeps the chat log as a list of formatted pieces. The setters change a current format that each
 * write copies into a new piece, and the line-break and character counts follow every append and
 * removal. After each write or limit change, trim drops the oldest pieces in one chunk and reports
 * how many through trimmed.
 */
#include "bot/chatlog.h"

#include "core/textfunctions.h"

#include <cmath>

ChatLog::ChatLog(QObject *parent)
    : QObject(parent)
{
    m_format.colour = Black;
    m_format.pointSize = DefaultPointSize;
}

QString ChatLog::oneLine(const QString &text)
{
    return blankControls(text);
}

void ChatLog::setColour(quint32 rgb)
{
    // Only the low 24 bits are kept, so a value with anything in the top byte still gives a
    // 0xRRGGBB colour.
    m_format.colour = rgb & 0xFFFFFF;
}

void ChatLog::setBold(bool on)
{
    m_format.bold = on;
}

void ChatLog::setItalic(bool on)
{
    m_format.italic = on;
}

void ChatLog::setPointSize(double points)
{
    if (std::isfinite(points) && points > 0)
        m_format.pointSize = points;
}

ChatPiece ChatLog::currentFormat() const
{
    return m_format;
}

void ChatLog::write(const QString &text)
{
    if (text.isEmpty())
        return;
    ChatPiece piece = m_format;
    piece.text = text;
    m_lines += text.count(QLatin1Char('\n'));
    m_characters += text.size();
    m_pieces.append(std::move(piece));
    // The signal carries the stored piece and comes before trim, so a view sees the append first
    // and then any chunk that leaves.
    emit appended(m_pieces.constLast());
    trim();
}

void ChatLog::write(const QString &text, quint32 rgb)
{
    setColour(rgb);
    write(text);
}

QString ChatLog::plainText() const
{
    QString text;
    text.reserve(m_characters);
    for (const ChatPiece &piece : m_pieces)
        text += piece.text;
    return text;
}

void ChatLog::setLineLimit(int lines)
{
    m_lineLimit = qMax(0, lines);
    trim();
}

void ChatLog::setCharacterLimit(qsizetype characters)
{
    m_characterLimit = qMax<qsizetype>(0, characters);
    trim();
}

void ChatLog::trim()
{
    const bool overLines = m_lines > m_lineLimit;
    const bool overCharacters = m_characters > m_characterLimit;
    if (!overLines && !overCharacters)
        return;
    // A bound that was passed is taken a chunk below itself; the other only kept.
    const qsizetype lineTarget = overLines ? m_lineLimit - m_lineLimit / TrimFraction : m_lineLimit;
    const qsizetype characterTarget
        = overCharacters ? m_characterLimit - m_characterLimit / TrimFraction : m_characterLimit;
    int count = 0;
    while (count < m_pieces.size() && (m_lines > lineTarget || m_characters > characterTarget)) {
        const QString &text = m_pieces.at(count).text;
        const qsizetype breaks = text.count(QLatin1Char('\n'));
        m_lines -= breaks;
        m_characters -= text.size();
        m_droppedBreaks += breaks;
        // This is overwritten for each piece, so only whether the last piece to leave ended
        // mid-line decides it.
        m_droppedPartLine = !text.endsWith(QLatin1Char('\n'));
        ++count;
    }
    if (count == 0)
        return;
    m_pieces.remove(0, count);
    emit trimmed(count);
}
