#include "core/ansi.h"

#include <algorithm>

namespace {

// 0x80..0x9F; the five bytes Windows-1252 leaves undefined map to the C1 control of the
// same value, so every byte survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

char encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

namespace Ansi {

QString toText(const QByteArray &bytes)
{
    // Most text holds none of the bytes where Windows-1252 and Latin-1 differ.
    const auto differs = [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b >= 0x80 && b < 0xA0;
    };
    if (std::none_of(bytes.cbegin(), bytes.cend(), differs))
        return QString::fromLatin1(bytes);

    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

QByteArray toBytes(const QString &text)
{
    const auto plain = [](QChar c) {
        return c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF);
    };
    if (std::all_of(text.cbegin(), text.cend(), plain))
        return text.toLatin1();

    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character, so one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out[n++] = encodeOne(c.unicode());
    }
    bytes.truncate(n);
    return bytes;
}

} // namespace Ansi
