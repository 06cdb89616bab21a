/*
 * Prepares both legs of the login. ParseHostPort splits the server text into host and port,
 * BuildLoginRequest writes the HTTP GET carrying the percent-encoded user and password,
 * ExtractCookies pulls the Y and T cookies from its reply, and BuildLoginPacket wraps user and
 * cookies into a YCHT packet.
 */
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
    // Non-numeric text, 0 and anything above 65535 give the fallback, so "70000" yields
    // defaultPort.
    return ok && port > 0 && port <= 65535 ? quint16(port) : fallback;
}

// Where the first cookie that begins with name, at from or later, begins and where the ';' that
// ends it stands; false when either is missing.
bool findCookie(
    const QByteArray &reply, const char *name, qsizetype from, qsizetype *begin, qsizetype *end)
{
    *begin = reply.indexOf(name, from);
    if (*begin < 0)
        return false;
    *end = reply.indexOf(';', *begin + 1);
    // A cookie name with no ';' after it counts as missing, so a cookie ending the reply without
    // one is not found.
    return *end >= 0;
}

} // namespace

HostPort ParseHostPort(const QString &server, quint16 defaultPort)
{
    const QString s = server.trimmed();
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        // Without a ']' the text falls through to the colon count, so "[::1" keeps its bracket and
        // gets the default port.
        if (close > 0) {
            const QStringView rest = QStringView(s).mid(close + 1);
            const quint16 port = rest.startsWith(QLatin1Char(':'))
                ? parsePort(rest.mid(1), defaultPort)
                : defaultPort;
            // "[::1]:8002" gives host "::1" and port 8002; text after ']' that does not start with
            // ':' is ignored.
            return { s.mid(1, close - 1), port };
        }
    }
    // A bare IPv6 address has several colons and no port.
    if (s.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        // "example:abc" gives host "example" and the default port.
        return { s.left(colon), parsePort(QStringView(s).mid(colon + 1), defaultPort) };
    }
    return { s, defaultPort };
}

QByteArray PercentEncode(const QByteArray &value)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // The worst case is every byte becoming three.
    out.reserve(value.size() * 3);
    for (const char c : value) {
        if (isUnreserved(c)) {
            out.append(c);
        } else {
            // Going through uchar keeps bytes above 0x7F from indexing hex with a negative value;
            // 0x2F becomes "%2F".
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
    qsizetype y = 0;
    qsizetype yEnd = 0;
    qsizetype t = 0;
    qsizetype tEnd = 0;
    // T is searched only past Y's ';', so a T cookie that comes before Y makes the reply invalid.
    if (!findCookie(reply, "Y=v=", 0, &y, &yEnd) || !findCookie(reply, "T=z=", yEnd + 1, &t, &tEnd))
        return InvalidCookies;
    // The Y cookie keeps its ';', the T cookie, searched after it, does not.
    return reply.mid(y, yEnd - y + 1) + ' ' + reply.mid(t, tEnd - t);
}

QByteArray BuildLoginPacket(const QByteArray &user, const QByteArray &cookies)
{
    // BuildPacket cuts this payload to 512 bytes, so long cookies lose their tail.
    return BuildPacket(TypeLogin, user + '\x01' + cookies);
}

} // namespace Ycht
