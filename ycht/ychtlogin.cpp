#include "ycht/ychtlogin.h"

#include "ycht/ychtcodec.h"
#include "ycht/ychtprotocol.h"

namespace Ycht {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
        || c == '_' || c == '.' || c == '~';
}

quint16 parsePort(QStringView text, quint16 fallback)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : fallback;
}

} // namespace

HostPort ParseHostPort(const QString &server, quint16 defaultPort)
{
    const QString s = server.trimmed();
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QStringView rest = QStringView(s).mid(close + 1);
            const quint16 port = rest.startsWith(QLatin1Char(':'))
                ? parsePort(rest.mid(1), defaultPort)
                : defaultPort;
            return { s.mid(1, close - 1), port };
        }
    }
    // A bare IPv6 address has several colons and no port.
    if (s.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        return { s.left(colon), parsePort(QStringView(s).mid(colon + 1), defaultPort) };
    }
    return { s, defaultPort };
}

QByteArray PercentEncode(const QByteArray &value)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(value.size() * 3);
    for (const char c : value) {
        if (isUnreserved(c)) {
            out.append(c);
        } else {
            const auto b = static_cast<uchar>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
        }
    }
    return out;
}

QByteArray BuildLoginRequest(
    const QByteArray &user, const QByteArray &password, const QByteArray &hostHeader)
{
    QByteArray r;
    r += "GET /config/login?.tries=1&.src=chat&.last=&promo=&lg=&.intl=&.bypass=&.chkP=Y&login=";
    r += PercentEncode(user);
    r += "&passwd=";
    r += PercentEncode(password);
    r += " HTTP/1.1\r\n";
    r += "Accept: */*\r\n";
    r += "Accept -Language: en -us\r\n";
    r += "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n";
    r += "Host: " + hostHeader + "\r\n";
    r += "Connection: Close\r\n";
    r += "\r\n";
    return r;
}

QByteArray ExtractCookies(const QByteArray &reply)
{
    const qsizetype a = reply.indexOf("Y=v=");
    if (a < 0)
        return InvalidCookies;
    const qsizetype b = reply.indexOf(';', a + 1);
    if (b < 0)
        return InvalidCookies;
    const QByteArray y = reply.mid(a, b - a + 1);

    const QByteArray rest = reply.mid(b + 1);
    const qsizetype c = rest.indexOf("T=z=");
    if (c < 0)
        return InvalidCookies;
    const qsizetype d = rest.indexOf(';', c + 1);
    if (d < 0)
        return InvalidCookies;
    return y + ' ' + rest.mid(c, d - c);
}

QByteArray BuildLoginPacket(const QByteArray &user, const QByteArray &cookies)
{
    return BuildPacket(TypeLogin, user + '\x01' + cookies);
}

} // namespace Ycht
