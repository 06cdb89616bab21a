/*
 * Keeps each training entry as one malloc'd block: a Header of four lengths, then the four texts,
 * either one byte per character or UTF-16. pack chooses the encoding and lays out the block, and
 * the helpers in the anonymous namespace read lengths and offsets back from it. m_blocks holds one
 * pointer per entry, which is null when all four texts are empty. remove, replace and clear free
 * blocks through release; takeAll moves pointers without copying them.
 */
#include "training/trainingentries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using modDatabase::TrainingEntry;

namespace {

// A block: the four lengths in characters, the top bit of the first set when the texts are
// UTF-16, then the texts one after another.
struct Header
{
    quint32 length[4];
};

constexpr quint32 kWide = 0x80000000u;

bool fitsLatin1(QStringView text)
{
    const char16_t *units = text.utf16();
    // The OR of all units is below 0x100 exactly when each unit is, so one comparison replaces a
    // check per unit.
    char16_t all = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        all |= units[i];
    return all < 0x100;
}

bool isWide(const char *block)
{
    return reinterpret_cast<const Header *>(block)->length[0] & kWide;
}

quint32 lengthOf(const char *block, int field)
{
    // Masking off the wide flag makes field 0's length read the same in both encodings.
    return reinterpret_cast<const Header *>(block)->length[field] & ~kWide;
}

// Where a field's characters begin in the block.
const char *textOf(const char *block, int field)
{
    // Offsets are summed over the preceding fields. For example, in a narrow block with lengths 3
    // and 5, field 2 starts at sizeof(Header) + 8.
    const size_t unit = isWide(block) ? 2 : 1;
    size_t offset = sizeof(Header);
    for (int f = 0; f < field; ++f)
        offset += lengthOf(block, f) * unit;
    return block + offset;
}

size_t blockSize(const char *block)
{
    size_t characters = 0;
    for (int f = 0; f < 4; ++f)
        characters += lengthOf(block, f);
    return sizeof(Header) + characters * (isWide(block) ? 2 : 1);
}

char *copyOf(const char *block)
{
    // A null block stands for an entry whose texts are all empty, and it is copied as null.
    if (!block)
        return nullptr;
    const size_t size = blockSize(block);
    char *copy = static_cast<char *>(std::malloc(size));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, block, size);
    return copy;
}

} // namespace

TrainingEntries::TrainingEntries(const TrainingEntries &other)
{
    m_blocks.reserve(other.m_blocks.size());
    for (const char *block : other.m_blocks)
        m_blocks.push_back(copyOf(block));
}

TrainingEntries &TrainingEntries::operator=(const TrainingEntries &other)
{
    if (this != &other) {
        TrainingEntries copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TrainingEntries::~TrainingEntries()
{
    clear();
}

char *TrainingEntries::pack(const TrainingEntry &entry)
{
    const QStringView texts[4] = { entry.Message, entry.Response1, entry.Response2,
        entry.Response3 };
    return pack(texts);
}

char *TrainingEntries::pack(const QStringView (&texts)[4])
{
    size_t characters = 0;
    bool latin1 = true;
    for (const QStringView text : texts) {
        // No text of a table comes near 2^31 characters: a packet or a line of Data.xml is
        // bounded far below that.
        Q_ASSERT(text.size() < qsizetype(kWide));
        characters += size_t(text.size());
        latin1 = latin1 && fitsLatin1(text);
    }
    // With all four texts empty, no block is made. text, textView, textEquals, copyOf and
    // memoryBytes read the resulting null pointer as four empty texts.
    if (characters == 0)
        return nullptr;
    // One character above Latin-1 makes the whole block UTF-16, so all four texts share one unit
    // size and textOf can derive offsets from lengths alone.
    const size_t unit = latin1 ? 1 : 2;
    char *block = static_cast<char *>(std::malloc(sizeof(Header) + characters * unit));
    if (!block)
        throw std::bad_alloc();
    Header header;
    char *out = block + sizeof(Header);
    for (int f = 0; f < 4; ++f) {
        const QStringView text = texts[f];
        header.length[f] = quint32(text.size());
        const char16_t *units = text.utf16();
        if (latin1) {
            // Narrowing to char keeps each value, since every unit is below 0x100.
            for (qsizetype i = 0; i < text.size(); ++i)
                *out++ = char(units[i]);
        } else if (!text.isEmpty()) {
            // Only non-empty texts reach memcpy, so an empty view's pointer is never passed to it.
            std::memcpy(out, units, size_t(text.size()) * 2);
            out += text.size() * 2;
        }
    }
    if (!latin1)
        header.length[0] |= kWide;
    std::memcpy(block, &header, sizeof header);
    return block;
}

void TrainingEntries::release(char *block)
{
    std::free(block);
}

TrainingEntry TrainingEntries::at(int index) const
{
    return { text(index, Message), text(index, Response1), text(index, Response2),
        text(index, Response3) };
}

QString TrainingEntries::text(int index, Field field) const
{
    const char *block = m_blocks[size_t(index)];
    if (!block)
        return QString();
    const qsizetype length = lengthOf(block, field);
    if (length == 0)
        return QString();
    const char *text = textOf(block, field);
    if (!isWide(block))
        return QString::fromLatin1(text, length);
    // The characters are copied unit for unit into an uninitialized string of the right length.
    QString result(length, Qt::Uninitialized);
    std::memcpy(result.data(), text, size_t(length) * 2);
    return result;
}

QStringView TrainingEntries::textView(int index, Field field, QString &buffer) const
{
    const char *block = m_blocks[size_t(index)];
    const qsizetype length = block ? qsizetype(lengthOf(block, field)) : 0;
    if (length == 0)
        return QStringView();
    const char *text = textOf(block, field);
    // Wide blocks are viewed in place. Narrow ones must be widened into buffer, because a
    // QStringView needs UTF-16.
    if (isWide(block))
        return QStringView(reinterpret_cast<const char16_t *>(text), length);
    buffer.resize(length);
    char16_t *out = reinterpret_cast<char16_t *>(buffer.data());
    for (qsizetype i = 0; i < length; ++i)
        out[i] = uchar(text[i]);
    return buffer;
}

bool TrainingEntries::textEquals(int index, Field field, QStringView text) const
{
    const char *block = m_blocks[size_t(index)];
    const qsizetype length = block ? qsizetype(lengthOf(block, field)) : 0;
    // Comparing lengths first settles most mismatches without touching the texts.
    if (length != text.size())
        return false;
    if (length == 0)
        return true;
    const char *stored = textOf(block, field);
    if (isWide(block))
        return std::memcmp(stored, text.utf16(), size_t(length) * 2) == 0;
    return text.compare(QLatin1StringView(stored, length), Qt::CaseSensitive) == 0;
}

void TrainingEntries::clear()
{
    for (char *block : m_blocks)
        release(block);
    m_blocks.clear();
}

void TrainingEntries::append(const TrainingEntry &entry)
{
    insert(size(), entry);
}

void TrainingEntries::append(
    QStringView message, QStringView response1, QStringView response2, QStringView response3)
{
    const QStringView texts[4] = { message, response1, response2, response3 };
    char *block = pack(texts);
    // If push_back throws, the new block would have no owner, so it is freed before the exception
    // is rethrown.
    try {
        m_blocks.push_back(block);
    } catch (...) {
        release(block);
        throw;
    }
}

void TrainingEntries::insert(int index, const TrainingEntry &entry)
{
    char *block = pack(entry);
    // As in append, the block is freed if the vector insert throws.
    try {
        m_blocks.insert(m_blocks.begin() + index, block);
    } catch (...) {
        release(block);
        throw;
    }
}

void TrainingEntries::replace(int index, const TrainingEntry &entry)
{
    // Packing before releasing leaves the old entry intact if the allocation throws.
    char *block = pack(entry);
    release(m_blocks[size_t(index)]);
    m_blocks[size_t(index)] = block;
}

void TrainingEntries::takeAll(TrainingEntries &other)
{
    // Pointers change owner without copying. Clearing other keeps its destructor from freeing them
    // a second time.
    m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
    other.m_blocks.clear();
}

void TrainingEntries::remove(int index)
{
    release(m_blocks[size_t(index)]);
    m_blocks.erase(m_blocks.begin() + index);
}

void TrainingEntries::move(int from, int to)
{
    const auto at = [this](int i) { return m_blocks.begin() + i; };
    // For example, from 1 to 3 turns b1 b2 b3 into b2 b3 b1, and from 3 to 1 turns them into b3 b1
    // b2. Equal indices leave the order as it is.
    if (from < to)
        std::rotate(at(from), at(from) + 1, at(to) + 1);
    else if (to < from)
        std::rotate(at(to), at(from), at(from) + 1);
}

size_t TrainingEntries::memoryBytes() const
{
    size_t bytes = m_blocks.capacity() * sizeof(char *);
    for (const char *block : m_blocks) {
        // Null blocks hold no heap and add nothing.
        if (block)
            bytes += blockSize(block);
    }
    return bytes;
}
