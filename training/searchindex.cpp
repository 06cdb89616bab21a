/*
 * Builds a suffix array over a byte range with divsufsort and keeps only the suffixes that begin
 * with a non-separator byte. Counts of byte pairs in m_buckets let a lookup jump straight to the
 * slice of suffixes that share a needle's first two bytes. Minima are kept at three levels: per
 * block of 64 suffixes, per group of 64 blocks, and a power-of-two table over groups. firstMatch
 * narrows to the needle's range, and minimumOf returns the smallest text position in it.
 */
#include "training/searchindex.h"

#include <divsufsort.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t Separator = 0xFF;
constexpr qsizetype Block = 64;
constexpr qsizetype Group = 64;

// An empty span yields INT32_MAX, which leaves any std::min it feeds unchanged.
int32_t minimumOfSpan(const int32_t *values, qsizetype from, qsizetype to)
{
    int32_t least = INT32_MAX;
    for (qsizetype i = from; i < to; ++i)
        least = std::min(least, values[i]);
    return least;
}

// There is one minimum per run of size values, and the last run may be short: 130 values in runs
// of 64 give 3 minima, the third over values 128 and 129.
std::vector<int32_t> minimaOfBlocks(const int32_t *values, qsizetype count, qsizetype size)
{
    std::vector<int32_t> minima(size_t((count + size - 1) / size));
    for (size_t b = 0; b < minima.size(); ++b)
        minima[b]
            = minimumOfSpan(values, qsizetype(b) * size, std::min(count, qsizetype(b + 1) * size));
    return minima;
}

} // namespace

std::unique_ptr<SearchIndex> SearchIndex::build(const QByteArray &bytes, qsizetype length)
{
    // Positions are stored as int32_t, so a longer range is refused instead of truncated.
    if (length < 0 || length > bytes.size() || length > INT32_MAX)
        return nullptr;
    std::unique_ptr<SearchIndex> index(new SearchIndex);
    index->m_length = length;
    const auto *text = reinterpret_cast<const uint8_t *>(bytes.constData());

    index->m_suffixes.reset(static_cast<int32_t *>(
        std::malloc(sizeof(int32_t) * size_t(std::max<qsizetype>(length, 1)))));
    if (!index->m_suffixes || divsufsort(text, index->m_suffixes.get(), saidx_t(length)) != 0)
        return nullptr;

    // Count the suffixes by their first two bytes; those that begin with a separator come last.
    index->m_buckets.assign(65537, 0);
    // The last indexed byte ends a message and so is a separator, which means every counted suffix
    // has a second byte. The count goes to key + 1 so that, after the prefix sum, m_buckets[key]
    // is the number of suffixes sorting before that pair, which is where they start.
    for (qsizetype p = 0; p + 1 < length; ++p) {
        if (text[p] != Separator)
            ++index->m_buckets[(size_t(text[p]) << 8 | text[p + 1]) + 1];
    }
    for (size_t k = 1; k < index->m_buckets.size(); ++k)
        index->m_buckets[k] += index->m_buckets[k - 1];
    // Suffixes starting with 0xFF are never counted and sort last, so this total is exactly the
    // kept prefix of the array.
    index->m_count = index->m_buckets.back();
    // On success realloc has freed or reused the old block, so release() only drops ownership. On
    // failure the larger array stays valid in place.
    if (auto *kept = static_cast<int32_t *>(std::realloc(index->m_suffixes.get(),
            sizeof(int32_t) * size_t(std::max<qsizetype>(index->m_count, 1))))) {
        index->m_suffixes.release();
        index->m_suffixes.reset(kept);
    }

    index->m_blockMinimum = minimaOfBlocks(index->m_suffixes.get(), index->m_count, Block);
    index->m_groupMinimum = minimaOfBlocks(
        index->m_blockMinimum.data(), qsizetype(index->m_blockMinimum.size()), Group);
    const size_t groups = index->m_groupMinimum.size();
    // Level k holds the minimum over groups g to g + 2^(k+1) - 1 for each g, built from two halves
    // of the level below. For example, 5 groups build levels of span 2 and 4.
    for (size_t span = 2; span <= groups; span *= 2) {
        const std::vector<int32_t> &below
            = index->m_groupTable.empty() ? index->m_groupMinimum : index->m_groupTable.back();
        std::vector<int32_t> level(groups - span + 1);
        for (size_t g = 0; g < level.size(); ++g)
            level[g] = std::min(below[g], below[g + span / 2]);
        index->m_groupTable.push_back(std::move(level));
    }
    return index;
}

qsizetype SearchIndex::firstMatch(const char *bytes, const QByteArray &needle) const
{
    if (needle.isEmpty() || m_count == 0)
        return -1;
    const auto *first = reinterpret_cast<const uint8_t *>(needle.constData());
    qsizetype from;
    qsizetype to;
    if (needle.size() == 1) {
        // Byte b spans buckets b<<8 up to (b+1)<<8, and the upper bound is still inside the 65537
        // entries when b is 0xFF.
        from = m_buckets[size_t(first[0]) << 8];
        to = m_buckets[(size_t(first[0]) + 1) << 8];
    } else {
        const size_t key = size_t(first[0]) << 8 | first[1];
        from = m_buckets[key];
        to = m_buckets[key + 1];
        // sa_search only searches the bucket's slice. It returns left as an offset inside that
        // slice and found as the number of matches, so both are rebased onto from.
        if (needle.size() > 2 && from < to) {
            saidx_t left = 0;
            const saidx_t found = sa_search(reinterpret_cast<const uint8_t *>(bytes),
                saidx_t(m_length), first, saidx_t(std::min<qsizetype>(needle.size(), INT32_MAX)),
                m_suffixes.get() + from, saidx_t(to - from), &left);
            to = from + left + found;
            from += left;
        }
    }
    if (from >= to)
        return -1;
    // The range is in suffix order, so the first occurrence is its minimum position, not its first
    // element.
    return minimumOf(from, to);
}

int32_t SearchIndex::minimumOf(qsizetype from, qsizetype to) const
{
    const int32_t *suffixes = m_suffixes.get();
    // Whole blocks round inward. For example, from 10 and to 10000 make blocks 1 to 155 whole and
    // scan suffixes 10 to 63 and 9984 to 9999. Those blocks then give group 1 whole, with blocks 1
    // to 63 and 128 to 155 scanned.
    const qsizetype firstBlock = (from + Block - 1) / Block;
    const qsizetype lastBlock = to / Block;
    if (firstBlock >= lastBlock)
        return minimumOfSpan(suffixes, from, to);
    int32_t least = std::min(minimumOfSpan(suffixes, from, firstBlock * Block),
        minimumOfSpan(suffixes, lastBlock * Block, to));
    // Whole blocks firstBlock .. lastBlock - 1.
    const qsizetype firstGroup = (firstBlock + Group - 1) / Group;
    const qsizetype lastGroup = lastBlock / Group;
    const int32_t *blocks = m_blockMinimum.data();
    if (firstGroup >= lastGroup)
        return std::min(least, minimumOfSpan(blocks, firstBlock, lastBlock));
    least = std::min({ least, minimumOfSpan(blocks, firstBlock, firstGroup * Group),
        minimumOfSpan(blocks, lastGroup * Group, lastBlock) });
    // Whole groups firstGroup .. lastGroup - 1: two overlapping spans of a power of two.
    const qsizetype groups = lastGroup - firstGroup;
    if (groups == 1)
        return std::min(least, m_groupMinimum[size_t(firstGroup)]);
    // This picks the largest span 2^(level+1) not above groups, so two overlapping spans cover
    // every whole group. With 5 groups, level is 1 and span is 4: first to first+3 and first+1 to
    // first+4.
    int level = 0;
    while ((qsizetype(2) << (level + 1)) <= groups)
        ++level;
    const std::vector<int32_t> &table = m_groupTable[size_t(level)];
    const qsizetype span = qsizetype(2) << level;
    return std::min({ least, table[size_t(firstGroup)], table[size_t(lastGroup - span)] });
}

size_t SearchIndex::memoryBytes() const
{
    size_t bytes = sizeof(*this) + sizeof(int32_t) * size_t(m_count)
        + sizeof(uint32_t) * m_buckets.capacity() + sizeof(int32_t) * m_blockMinimum.capacity()
        + sizeof(int32_t) * m_groupMinimum.capacity();
    for (const std::vector<int32_t> &level : m_groupTable)
        bytes += sizeof(int32_t) * level.capacity() + sizeof(level);
    return bytes;
}
