#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The login leg: a single HTTP GET whose query carries the user and the password, answered with
// the Y and T cookies or without them.
namespace HttpLogin {

inline constexpr qsizetype MaxRequestHead = 8 * 1024;

struct Credentials
{
    QByteArray user;
    QByteArray password;
};

// Index just past the empty line that ends the request head, or -1 while it is incomplete.
qsizetype headEnd(const QByteArray &data);

// The percent-decoded login and passwd of a GET request; nothing when the request line is not
// a GET with both keys or an escape is broken. Header lines are not read.
std::optional<Credentials> parseRequest(const QByteArray &head);

// %XX becomes its byte; everything else stays, '+' included.
std::optional<QByteArray> percentDecode(QByteArrayView value);

QByteArray acceptedReply(const QByteArray &browserId, const QByteArray &token);
QByteArray refusedReply();
QByteArray badRequestReply();

// The T token out of the cookie text of a login packet ("Y=v=...; T=z=TOKEN").
QByteArray tokenFromCookies(const QByteArray &cookies);

} // namespace HttpLogin
