/*
 * Keeps the case-folded messages in one byte string for memmem lookups and keeps m_starts, each
 * message's offset plus one past the last, in step with every edit. Insert, remove and replace
 * first call changing, which drops the index when a covered message is touched, then shift the
 * later starts. snapshot marks the messages an index will cover, and install accepts that index
 * only if the generation has not moved since.
 */
#include "training/searchbuffer.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// appendEncoded never produces this byte, because its largest lead byte is 0xEF, so a needle can
// never match across two messages.
constexpr char Separator = char(0xFF);

void appendEncoded(QByteArray &out, QStringView text)
{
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
}

} // namespace

// Without building the folded copy when the message is plain ASCII (where folding is lowering
// A to Z).
void SearchBuffer::appendFolded(QByteArray &out, const QString &message)
{
    // Sizes the output at one byte per unit and writes through to. The first unit of 0x80 or more
    // truncates back to start and codes the whole folded message instead, so "Hi" becomes "hi" but
    // nothing partial survives.
    const qsizetype start = out.size();
    out.resize(start + message.size());
    char *to = out.data() + start;
    const char16_t *from = reinterpret_cast<const char16_t *>(message.constData());
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char16_t u = from[i];
        if (u >= 0x80) {
            out.truncate(start);
            appendEncoded(out, message.toCaseFolded());
            return;
        }
        to[i] = char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
    }
}

void SearchBuffer::clear()
{
    changing(0);
    m_bytes.clear();
    m_starts.assign(1, 0);
}

void SearchBuffer::assign(const QStringList &messages)
{
    clear();
    qsizetype length = 0;
    for (const QString &message : messages)
        length += message.size() + 1;
    QByteArray bytes;
    // The reserve is one byte per unit plus the separator, with a sixteenth extra for units taking
    // two or three bytes; the squeeze below trims any spare beyond that.
    bytes.reserve(length + length / 16);
    m_starts.reserve(size_t(messages.size()) + 1);
    for (const QString &message : messages) {
        appendFolded(bytes, message);
        bytes += Separator;
        m_starts.push_back(bytes.size());
    }
    m_bytes = std::move(bytes);
    if (m_bytes.capacity() > m_bytes.size() + m_bytes.size() / 16)
        m_bytes.squeeze();
}

void SearchBuffer::assignFolded(QByteArray bytes, std::vector<qsizetype> starts)
{
    clear();
    m_bytes = std::move(bytes);
    m_starts = std::move(starts);
}

void SearchBuffer::insert(int index, const QString &message)
{
    changing(index);
    QByteArray segment;
    appendFolded(segment, message);
    segment += Separator;
    // The new message begins where the one at index did. For example, starts {0, 4, 9} and a
    // 3-byte segment at 1 give {0, 4, 4, 9}, then shifting from 2 gives {0, 4, 7, 12}.
    const qsizetype start = m_starts[size_t(index)];
    if (start == m_bytes.size())
        m_bytes += segment;
    else
        m_bytes.insert(start, segment);
    m_starts.insert(m_starts.begin() + index, start);
    shiftFrom(index + 1, segment.size());
}

void SearchBuffer::remove(int index)
{
    changing(index);
    // The length includes the separator. In {0, 4, 7, 12}, removing 1 erases the 4 and shifts the
    // rest by -3, giving {0, 4, 9}.
    const qsizetype length = m_starts[size_t(index) + 1] - m_starts[size_t(index)];
    m_bytes.remove(m_starts[size_t(index)], length);
    m_starts.erase(m_starts.begin() + index);
    shiftFrom(index, -length);
}

void SearchBuffer::replace(int index, const QString &message)
{
    changing(index);
    QByteArray segment;
    appendFolded(segment, message);
    // The separator stays in place, so only the text is swapped and later starts move by the
    // change in length.
    const qsizetype oldLength = m_starts[size_t(index) + 1] - m_starts[size_t(index)] - 1;
    m_bytes.replace(m_starts[size_t(index)], oldLength, segment);
    shiftFrom(index + 1, segment.size() - oldLength);
}

void SearchBuffer::changing(int index)
{
    // Edits at or past m_covered touch only the tail, which lookups scan anyway, so the index
    // stays.
    if (index >= m_covered)
        return;
    // A covered message changes: the index and every snapshot taken so far are outdated.
    m_index.reset();
    m_indexedCount = 0;
    m_covered = 0;
    ++m_generation;
}

int SearchBuffer::find(const QString &foldedNeedle) const
{
    if (!m_index)
        return findByScan(foldedNeedle);
    if (foldedNeedle.isEmpty())
        return findEmpty();
    const QByteArray needle = encoded(foldedNeedle);
    const qsizetype at = m_index->firstMatch(m_bytes.constData(), needle);
    if (at >= 0)
        return messageAt(at);
    // With no match in the covered bytes, only the tail from the index's length on is scanned.
    const char *tail = search(needle, m_index->length());
    return tail ? messageAt(tail - m_bytes.constData()) : -1;
}

int SearchBuffer::findFrom(const QString &foldedNeedle, int from) const
{
    if (from < 0 || from >= count())
        return -1;
    if (foldedNeedle.isEmpty())
        return findEmpty(from);
    const char *at = search(encoded(foldedNeedle), m_starts[size_t(from)]);
    // The needle holds no separator, so its first match lies in the first message holding it.
    return at ? messageAt(at - m_bytes.constData()) : -1;
}

int SearchBuffer::findEmpty(int from) const
{
    // The empty text is in every message but the empty ones.
    for (int i = qMax(0, from); i < count(); ++i) {
        if (m_starts[size_t(i) + 1] - m_starts[size_t(i)] > 1)
            return i;
    }
    return -1;
}

int SearchBuffer::messageAt(qsizetype offset) const
{
    // Finds the last start not above offset: in {0, 4, 9}, offset 5 stops upper_bound at 9, giving
    // message 1.
    return int(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
}

SearchBuffer::Snapshot SearchBuffer::snapshot()
{
    // From now on, edits to these messages bump m_generation, so an index built from this snapshot
    // is refused.
    m_covered = count();
    return Snapshot { m_bytes, count(), m_starts.back(), m_generation };
}

std::unique_ptr<SearchIndex> SearchBuffer::install(
    std::unique_ptr<SearchIndex> index, int count, quint64 generation)
{
    // Refused when missing, built in an older generation, covering more messages than exist,
    // disagreeing with their byte span, or covering fewer than the index in use.
    if (!index || generation != m_generation || count > this->count()
        || index->length() != m_starts[size_t(count)] || count < indexedCount())
        return index;
    std::swap(m_index, index);
    m_indexedCount = count;
    return index;
}

size_t SearchBuffer::memoryBytes() const
{
    return size_t(m_bytes.capacity()) + sizeof(qsizetype) * m_starts.capacity();
}

QByteArray SearchBuffer::encoded(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    appendEncoded(out, text);
    return out;
}

const char *SearchBuffer::search(const QByteArray &needle, qsizetype from) const
{
    const char *begin = m_bytes.constData() + from;
    const size_t size = size_t(m_bytes.size() - from);
#if defined(Q_OS_WIN)
    const char *end = begin + size;
    const char *it
        = std::search(begin, end, std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return it == end ? nullptr : it;
#else
    return static_cast<const char *>(
        memmem(begin, size, needle.constData(), size_t(needle.size())));
#endif
}

void SearchBuffer::shiftFrom(int index, qsizetype delta)
{
    if (delta == 0)
        return;
    for (auto it = m_starts.begin() + index; it != m_starts.end(); ++it)
        *it += delta;
}
