#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

// A suffix array over the leading part of a SearchBuffer's bytes (the messages 0 to count - 1,
// each followed by its separator), with the minimum of the suffixes' positions over ranges of
// the array. All suffixes that begin with a needle form one range of the array; the smallest
// position in that range is the needle's first match in the bytes, which lies in the first
// message holding it, exactly where a memmem over the same bytes would stop.
//
// The index keeps no copy of the bytes: a lookup passes the bytes it was built over (or bytes
// that begin with them), so the owner may append behind the indexed part.
class SearchIndex
{
public:
    // Builds the index over the first `length` bytes of `bytes`, which must end a message.
    // Empty when the suffix sorter fails (it takes at most 2^31 - 1 bytes).
    static std::unique_ptr<SearchIndex> build(const QByteArray &bytes, qsizetype length);

    // The smallest position of the needle in the indexed bytes, or -1. The needle holds no
    // separator; `bytes` begin with the bytes the index was built over.
    qsizetype firstMatch(const char *bytes, const QByteArray &needle) const;

    // How many bytes it covers, and the heap it holds.
    qsizetype length() const { return m_length; }
    size_t memoryBytes() const;

private:
    SearchIndex() = default;
    int32_t minimumOf(qsizetype from, qsizetype to) const;

    qsizetype m_length = 0;
    // The suffixes that begin with a message byte, in sorted order (those that begin with a
    // separator sort behind every other and are left out: no needle begins with one).
    std::unique_ptr<int32_t[], void (*)(void *)> m_suffixes { nullptr, &std::free };
    qsizetype m_count = 0;
    // Where the suffixes that begin with each pair of bytes start in m_suffixes, which spares
    // the first steps of every bisection.
    std::vector<uint32_t> m_buckets;
    // Minimum positions: over blocks of m_suffixes, over groups of blocks, and a table of the
    // minimum over 2^k groups from each group on.
    std::vector<int32_t> m_blockMinimum;
    std::vector<int32_t> m_groupMinimum;
    std::vector<std::vector<int32_t>> m_groupTable;
};
