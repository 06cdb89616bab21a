#pragma once

#include <QByteArray>
#include <QString>

// The two legs of the login: the HTTP request that fetches the Y and T cookies, and the YCHT
// login packet that presents them to the chat server.
namespace Ycht {

inline constexpr quint16 DefaultLoginPort = 80;
inline constexpr quint16 DefaultChatPort = 8002;
inline const QByteArray InvalidCookies = QByteArrayLiteral("Invalid");

struct HostPort
{
    QString host;
    quint16 port = 0;
};

// "host", "host:port", "[v6]" or "[v6]:port"; a missing or unusable port gives the default.
HostPort ParseHostPort(const QString &server, quint16 defaultPort);

// Letters, digits and "-_.~" stay; every other byte becomes %XX.
QByteArray PercentEncode(const QByteArray &value);

// The request text; hostHeader goes into the "Host: " line.
QByteArray BuildLoginRequest(
    const QByteArray &user, const QByteArray &password, const QByteArray &hostHeader);

// "Y=v=...; T=z=..." from a login reply, or "Invalid" when either cookie is missing.
QByteArray ExtractCookies(const QByteArray &reply);

QByteArray BuildLoginPacket(const QByteArray &user, const QByteArray &cookies);

} // namespace Ycht
