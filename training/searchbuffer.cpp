#include "training/searchbuffer.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

constexpr char Separator = char(0xFF);

} // namespace

void SearchBuffer::clear()
{
    m_bytes.clear();
    m_starts.assign(1, 0);
}

void SearchBuffer::insert(int index, const QString &message)
{
    const QByteArray segment = encoded(message.toCaseFolded()) + Separator;
    const qsizetype start = m_starts[index];
    m_bytes.insert(start, segment);
    m_starts.insert(m_starts.begin() + index, start);
    shiftFrom(index + 1, segment.size());
}

void SearchBuffer::remove(int index)
{
    const qsizetype length = m_starts[index + 1] - m_starts[index];
    m_bytes.remove(m_starts[index], length);
    m_starts.erase(m_starts.begin() + index);
    shiftFrom(index, -length);
}

void SearchBuffer::replace(int index, const QString &message)
{
    const QByteArray segment = encoded(message.toCaseFolded());
    const qsizetype oldLength = m_starts[index + 1] - m_starts[index] - 1;
    m_bytes.replace(m_starts[index], oldLength, segment);
    shiftFrom(index + 1, segment.size() - oldLength);
}

int SearchBuffer::find(const QString &foldedNeedle) const
{
    if (foldedNeedle.isEmpty()) {
        // The empty text is in every message but the empty ones.
        for (int i = 0; i < count(); ++i) {
            if (m_starts[i + 1] - m_starts[i] > 1)
                return i;
        }
        return -1;
    }
    const QByteArray needle = encoded(foldedNeedle);
    const char *at = search(needle);
    if (!at)
        return -1;
    // The needle holds no separator, so its first match lies in the first message holding it.
    const qsizetype offset = at - m_bytes.constData();
    return int(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
}

QByteArray SearchBuffer::encoded(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

const char *SearchBuffer::search(const QByteArray &needle) const
{
#if defined(Q_OS_WIN)
    const auto it = std::search(m_bytes.begin(), m_bytes.end(),
        std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return it == m_bytes.end() ? nullptr : &*it;
#else
    return static_cast<const char *>(memmem(
        m_bytes.constData(), size_t(m_bytes.size()), needle.constData(), size_t(needle.size())));
#endif
}

void SearchBuffer::shiftFrom(int index, qsizetype delta)
{
    if (delta == 0)
        return;
    for (auto it = m_starts.begin() + index; it != m_starts.end(); ++it)
        *it += delta;
}
