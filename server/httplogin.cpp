/*
 * Parses the login leg's HTTP request and builds its replies. headEnd finds where the head ends in
 * the bytes read so far. parseRequest then takes the request line's query apart and decodes login
 * and passwd through percentDecode. Each reply function builds a whole response that ends the
 * connection, and tokenFromCookies reads back, from a later login packet's cookie text, the T
 * token that acceptedReply set.
 */
#include "server/httplogin.h"

#include <QList>

namespace HttpLogin {

namespace {

// Value of one hex digit in either letter case, or -1, which callers take as the end of a token or
// a broken escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Content-Length counts the body's bytes and the connection closes after it; any extra headers
// passed in must each end in CRLF.
QByteArray reply(const QByteArray &status, const QByteArray &headers, const QByteArray &body)
{
    QByteArray r = "HTTP/1.1 " + status + "\r\n";
    r += headers;
    r += "Content-Type: text/plain\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    r += "Connection: close\r\n\r\n";
    r += body;
    return r;
}

} // namespace

qsizetype headEnd(const QByteArray &data)
{
    // Bare LF line ends are tolerated as well.
    const qsizetype crlf = data.indexOf("\r\n\r\n");
    const qsizetype lf = data.indexOf("\n\n");
    // The earlier of the two ends wins: for "a\n\nb\r\n\r\n" the LF form at 1 gives 3, ahead of
    // the CRLF form's 8.
    qsizetype end = crlf < 0 ? -1 : crlf + 4;
    if (lf >= 0 && (end < 0 || lf + 2 < end))
        end = lf + 2;
    return end;
}

std::optional<Credentials> parseRequest(const QByteArray &head)
{
    // Only the request line is read; the rest of the head is ignored.
    QByteArray line = head.left(head.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 2 || parts[0] != "GET")
        return std::nullopt;
    const QByteArray &target = parts[1];
    const qsizetype question = target.indexOf('?');
    if (question < 0)
        return std::nullopt;

    std::optional<QByteArray> user;
    std::optional<QByteArray> password;
    // Only the first login and the first passwd count; repeats and other keys are skipped, and a
    // key without '=' gets an empty value.
    for (const QByteArray &pair : target.mid(question + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        std::optional<QByteArray> *slot = key == "login" ? &user
            : key == "passwd"                            ? &password
                                                         : nullptr;
        if (!slot || slot->has_value())
            continue;
        *slot = percentDecode(value);
        // A broken escape in either value refuses the whole request, not just that key.
        if (!slot->has_value())
            return std::nullopt;
    }
    // Both keys must be present, though either may be empty: "?login=&passwd=" yields two empty
    // fields.
    if (!user || !password)
        return std::nullopt;
    return Credentials { *user, *password };
}

std::optional<QByteArray> percentDecode(QByteArrayView value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '%') {
            out.append(c);
            continue;
        }
        // Two hex digits must follow the '%': a trailing "%" or "%4" fails, while "%41" gives 'A'.
        if (i + 2 >= value.size())
            return std::nullopt;
        const int hi = hexValue(value[i + 1]);
        const int lo = hexValue(value[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

QByteArray acceptedReply(const QByteArray &browserId, const QByteArray &token)
{
    // The browser id and the token go into the headers as they are given.
    const QByteArray cookies = "Set-Cookie: Y=v=1&n=" + browserId + "; path=/\r\n"
        + "Set-Cookie: T=z=" + token + "; path=/\r\n";
    return reply("200 OK", cookies, "OK\n");
}

QByteArray refusedReply()
{
    return reply("401 Unauthorized", QByteArray(), "Invalid user name or password.\n");
}

QByteArray badRequestReply()
{
    return reply("400 Bad Request", QByteArray(), "Bad request.\n");
}

QByteArray tokenFromCookies(const QByteArray &cookies)
{
    // Takes the first "T=z=" anywhere in the text and the run of hex digits after it. Any other
    // byte, such as ';', ends the token, and text without the marker gives an empty token.
    const qsizetype at = cookies.indexOf("T=z=");
    if (at < 0)
        return QByteArray();
    qsizetype end = at + 4;
    while (end < cookies.size() && hexValue(cookies.at(end)) >= 0)
        ++end;
    return cookies.mid(at + 4, end - at - 4);
}

} // namespace HttpLogin
