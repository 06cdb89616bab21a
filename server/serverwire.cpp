/*
 * Builds the packets the server sends and checks user names, room names and relayed texts before
 * they are accepted or put into a field. The string overload converts each field with
 * Ansi::toBytes and hands the bytes to the byte overload, which joins them with the field
 * separator under one long-packet header. The checks reject on byte length first, then byte by
 * byte.
 */
#include "server/serverwire.h"

#include "core/ansi.h"

namespace ServerWire {

QByteArray buildPacket(quint8 type, const QList<QByteArray> &fields)
{
    return Ycht::BuildLongPacket(type, fields.join(Ycht::FieldSeparator));
}

QByteArray buildPacket(quint8 type, const QStringList &fields)
{
    QList<QByteArray> bytes;
    bytes.reserve(fields.size());
    for (const QString &f : fields)
        bytes.append(Ansi::toBytes(f));
    return buildPacket(type, bytes);
}

bool isValidUserName(const QByteArray &name)
{
    // Lengths are counted in bytes, so a 2-byte name passes and a 33-byte one fails whatever it
    // decodes to.
    if (name.size() < MinUserName || name.size() > MaxUserName)
        return false;
    const QString text = Ansi::toText(name);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto b = static_cast<uchar>(name.at(i));
        // A comma, the two low control bytes and the two listed high bytes are refused before the
        // decoded character is looked at.
        if (b == ',' || b == 0x01 || b == 0x02 || b == 0xC0 || b == 0x80)
            return false;
        const QChar c = text.at(i);
        if (!c.isPrint() || c.isSpace())
            return false;
    }
    return true;
}

bool isValidText(const QByteArray &text)
{
    // Checked apart from the control-byte loop below because the separator need not be a control
    // byte.
    if (text.contains(Ycht::FieldSeparator))
        return false;
    for (const char ch : text) {
        const auto b = static_cast<uchar>(ch);
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    return true;
}

bool isValidRoomName(const QByteArray &room)
{
    return !room.isEmpty() && room.size() <= MaxRoomName && isValidText(room);
}

QString nameKey(const QString &name)
{
    // Case folding gives "Bob" and "BOB" the same key, so they count as one name.
    return name.toCaseFolded();
}

} // namespace ServerWire
