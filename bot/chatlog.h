#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One run of text in the chat log with the format it was written in. Colours are 0xRRGGBB.
struct ChatPiece
{
    QString text;
    quint32 colour = 0x000000;
    bool bold = false;
    bool italic = false;
    double pointSize = 9.75;

    bool sameFormat(const ChatPiece &other) const
    {
        return colour == other.colour && bold == other.bold && italic == other.italic
            && pointSize == other.pointSize;
    }
};

// The chat log's content: text appended at the end, each piece in the format current when it
// was written, as a rich-text box does it. The window's view and the RTF writer both read it.
// Lines end with "\r\n" as written. Bounded: past lineLimit() lines, or characterLimit()
// characters, the oldest pieces leave, a chunk at a time (TrimFraction), and are counted.
class ChatLog : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 Red = 0xFF0000;
    static constexpr quint32 Blue = 0x0000FF;
    static constexpr quint32 Magenta = 0xFF00FF;
    static constexpr quint32 Black = 0x000000;
    static constexpr double DefaultPointSize = 9.75;
    static constexpr int DefaultLineLimit = 50000;
    // Keeps a few huge messages from outgrowing what the line limit allows for.
    static constexpr qsizetype DefaultCharacterLimit = 8 * 1024 * 1024;
    // Past a bound the oldest pieces leave until the log is 1/TrimFraction of the bound below
    // it (5,000 of 50,000 lines), so that the lines after enter without trimming.
    // What leaves, leaves in chunks, and a view drops each chunk in one edit: dropping the
    // oldest lines costs about what adding them did, however full the log is.
    static constexpr int TrimFraction = 10;

    explicit ChatLog(QObject *parent = nullptr);

    // Chat text from outside (a name, a message, a room or its topic) made fit for one line of
    // the log: line breaks and the other control characters become blanks, so that no text
    // from outside can start a line of its own, or steer a terminal, in the log, on the
    // console or in the transcript. Only the log's own "\r\n" ends a line.
    static QString oneLine(const QString &text);

    // The format of the next write; it stays until changed. A size that is not a positive
    // number is ignored.
    void setColour(quint32 rgb);
    void setBold(bool on);
    void setItalic(bool on);
    void setPointSize(double points);
    ChatPiece currentFormat() const;

    // Appends text in the current format as a piece of its own; the empty text adds nothing.
    void write(const QString &text);
    // Sets the colour, then appends.
    void write(const QString &text, quint32 rgb);

    const QList<ChatPiece> &pieces() const { return m_pieces; }
    // Everything as plain text.
    QString plainText() const;
    // Line breaks held (a piece may hold several).
    qsizetype lineCount() const { return m_lines; }
    // Characters held.
    qsizetype characterCount() const { return m_characters; }

    int lineLimit() const { return m_lineLimit; }
    void setLineLimit(int lines);
    qsizetype characterLimit() const { return m_characterLimit; }
    void setCharacterLimit(qsizetype characters);

    // Lines that have left the log to keep it within its bounds since it was made: each line
    // break that left, and a line of which only the beginning left counts once.
    qsizetype droppedLineCount() const { return m_droppedBreaks + (m_droppedPartLine ? 1 : 0); }

Q_SIGNALS:
    void appended(const ChatPiece &piece);
    // The first `count` pieces left the log to keep it within its limits.
    void trimmed(int count);

private:
    void trim();

    QList<ChatPiece> m_pieces;
    ChatPiece m_format;
    qsizetype m_lines = 0;
    qsizetype m_characters = 0;
    int m_lineLimit = DefaultLineLimit;
    qsizetype m_characterLimit = DefaultCharacterLimit;
    qsizetype m_droppedBreaks = 0;
    // The last piece that left ended inside a line, whose rest the log still holds.
    bool m_droppedPartLine = false;
};
