/*
 * Writes each of WSock's signals to a sink as one text line. The constructor connects every signal
 * to a lambda that names the event and turns its arguments into strings. write joins those
 * arguments with tabs, escaping each one, and hands the finished line to the sink. Escaping keeps
 * tabs and line breaks inside a text from splitting fields or lines.
 */
#include "chat/wsockeventlog.h"

#include "chat/wsock.h"

namespace {

QString truth(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The log is the context of every connection, so the lambdas stop being called once it is
// destroyed.
WSockEventLog::WSockEventLog(WSock *sock, Sink sink, QObject *parent)
    : QObject(parent)
    , m_sink(std::move(sink))
{
    using S = const QString &;
    connect(sock, &WSock::Away, this, [this](S m) { write(QStringLiteral("Away"), { m }); });
    connect(sock, &WSock::Connected, this,
        [this](bool c) { write(QStringLiteral("Connected"), { truth(c) }); });
    connect(sock, &WSock::Error, this, [this](S e) { write(QStringLiteral("Error"), { e }); });
    connect(sock, &WSock::FriendStatus, this, [this](S f, int s) {
        write(QStringLiteral("FriendStatus"), { f, QString::number(s) });
    });
    connect(sock, &WSock::ReceivedEmail, this,
        [this](S c) { write(QStringLiteral("ReceivedEmail"), { c }); });
    connect(sock, &WSock::ReceivedEmote, this, [this](S u, S m) {
        write(QStringLiteral("ReceivedEmote"), { u, m });
    });
    connect(sock, &WSock::ReceivedInvite, this, [this](S r, S u) {
        write(QStringLiteral("ReceivedInvite"), { r, u });
    });
    connect(sock, &WSock::ReceivedMessage, this, [this](S u, S m) {
        write(QStringLiteral("ReceivedMessage"), { u, m });
    });
    connect(sock, &WSock::ReceivedPrivateMessage, this, [this](S u, S m) {
        write(QStringLiteral("ReceivedPrivateMessage"), { u, m });
    });
    connect(sock, &WSock::RoomJoined, this, [this](S r, S t) {
        write(QStringLiteral("RoomJoined"), { r, t });
    });
    connect(sock, &WSock::UserEntered, this,
        [this](S u) { write(QStringLiteral("UserEntered"), { u }); });
    connect(
        sock, &WSock::UserLeft, this, [this](S u) { write(QStringLiteral("UserLeft"), { u }); });
    connect(sock, &WSock::FriendsList, this,
        [this](S l) { write(QStringLiteral("FriendsList"), { l }); });
}

// The backslash is doubled so an escaped sequence can never be mistaken for a literal backslash in
// the text. Other characters below 0x20 become \x and two uppercase hex digits, so U+001B gives
// \x1B. Characters from 0x20 up are kept as they are.
QString WSockEventLog::escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QLatin1String("\\x")
                    + QString::number(c.unicode(), 16)
                          .rightJustified(2, QLatin1Char('0'))
                          .toUpper();
            else
                out += c;
        }
    }
    return out;
}

// A tab goes before every parameter, even an empty one, so each event always has the same number
// of fields.
void WSockEventLog::write(const QString &name, const QStringList &params)
{
    QString line = name;
    for (const QString &p : params)
        line += QLatin1Char('\t') + escape(p);
    m_sink(line);
}
