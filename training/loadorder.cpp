#include "training/loadorder.h"

#include <QCollator>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Where the bisection of FindInsertPosition stops among m sorted entries of which s come
// before the key and b equal it. It depends on nothing else, which lets the load place every
// entry without running the bisection over the real table.
int bisectionResult(int m, int s, int b)
{
    int lo = 0;
    int hi = m - 1;
    for (;;) {
        const int half = (hi - lo) / 2;
        const int mid = lo + half;
        if (mid < s) {
            lo = mid + 1;
            if (lo > hi)
                return lo;
        } else if (mid >= s + b) {
            if (half == 0)
                return mid;
            hi = mid;
        } else {
            return mid;
        }
    }
}

class Fenwick
{
public:
    explicit Fenwick(int size, bool full = false)
        : m_tree(size + 1, 0)
    {
        if (full) {
            for (int i = 1; i <= size; ++i)
                m_tree[i] = i & -i;
        }
    }
    void add(int index, int delta)
    {
        for (int i = index + 1; i < int(m_tree.size()); i += i & -i)
            m_tree[i] += delta;
    }
    // Sum over [0, end).
    int prefix(int end) const
    {
        int sum = 0;
        for (int i = end; i > 0; i -= i & -i)
            sum += m_tree[i];
        return sum;
    }
    // The index at which the prefix sum first reaches k (k >= 1, counts of 0 or 1).
    int findKth(int k) const
    {
        int pos = 0;
        int step = 1;
        while (step * 2 < int(m_tree.size()))
            step *= 2;
        for (; step > 0; step /= 2) {
            if (pos + step < int(m_tree.size()) && m_tree[pos + step] < k) {
                pos += step;
                k -= m_tree[pos];
            }
        }
        return pos;
    }

private:
    std::vector<int> m_tree;
};

// The replay, given the arrivals in sorted order (byKey) and where each group of equal keys
// begins in it.
std::vector<int> placesOfGroups(const std::vector<int> &byKey, const std::vector<int> &groupStarts)
{
    const int n = int(byKey.size());
    const int groups = int(groupStarts.size());
    std::vector<int> groupOf(n);
    for (int g = 0; g < groups; ++g) {
        const int end = g + 1 < groups ? groupStarts[g + 1] : n;
        for (int k = groupStarts[g]; k < end; ++k)
            groupOf[byKey[k]] = g;
    }

    const auto groupEnd = [&](int g) { return g + 1 < groups ? groupStarts[g + 1] : n; };

    // Replay the arrivals: where within its group each one was put. A message alone in its
    // group has one place, its rank; only groups of equal messages need the replay.
    std::vector<int> offset(n);
    Fenwick inserted(groups);
    std::vector<int> groupSize(groups, 0);
    for (int i = 0; i < n; ++i) {
        const int g = groupOf[i];
        if (groupEnd(g) - groupStarts[g] > 1) {
            const int before = inserted.prefix(g);
            const int place = i == 0 ? 0 : bisectionResult(i, before, groupSize[g]);
            offset[i] = place - before;
            ++groupSize[g];
        }
        inserted.add(g, 1);
    }

    // A later arrival put at offset o in its group pushes the earlier ones behind it, so
    // going backwards each arrival takes the o-th place still free in its group's range. The
    // places of messages alone in their group are never counted as taken: the count of free
    // places before a group's range is only the base its offsets start from.
    std::vector<int> place(n);
    Fenwick freeSlots(n, true);
    for (int i = n - 1; i >= 0; --i) {
        const int g = groupOf[i];
        if (groupEnd(g) - groupStarts[g] == 1) {
            place[i] = groupStarts[g];
            continue;
        }
        const int k = freeSlots.prefix(groupStarts[g]) + offset[i] + 1;
        place[i] = freeSlots.findKth(k);
        freeSlots.add(place[i], -1);
    }
    return place;
}

} // namespace

namespace LoadOrder {

// That table is sorted at every step, so each bisection depends only on how many entries so
// far sort before the key and how many equal it; a new entry goes in front of the equal one
// the bisection met, which fixes its place within its group of equals.
std::vector<int> places(const QStringList &messages, const QCollator &collator)
{
    const int n = int(messages.size());
    std::vector<int> byKey(n);
    std::iota(byKey.begin(), byKey.end(), 0);
    std::vector<int> groupStarts; // in byKey, where each group of equal messages begins

    // Sort keys are fast, but in the C locale they keep case apart where compare() ignores it;
    // every quick sort is checked against compare() and redone with it on any doubt.
    const auto groupsFollowCompare = [&] {
        groupStarts.assign(n > 0 ? 1 : 0, 0);
        for (int k = 1; k < n; ++k) {
            const int r = collator.compare(messages[byKey[k - 1]], messages[byKey[k]]);
            if (r > 0)
                return false;
            if (r < 0)
                groupStarts.push_back(k);
        }
        return true;
    };
    bool sorted = false;
    if (collator.locale().language() == QLocale::C) {
        // What the collator does in the C locale, without its overhead per call.
        std::sort(byKey.begin(), byKey.end(), [&](int a, int b) {
            return QStringView(messages[a]).compare(messages[b], Qt::CaseInsensitive) < 0;
        });
        sorted = groupsFollowCompare();
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (const QString &message : messages)
            keys.push_back(collator.sortKey(message));
        std::sort(
            byKey.begin(), byKey.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
        sorted = groupsFollowCompare();
    }
    if (!sorted) {
        std::sort(byKey.begin(), byKey.end(),
            [&](int a, int b) { return collator.compare(messages[a], messages[b]) < 0; });
        groupsFollowCompare();
    }

    return placesOfGroups(byKey, groupStarts);
}

std::vector<int> placesOfKeys(const QByteArray &keys, const std::vector<qsizetype> &starts)
{
    const int n = int(starts.size()) - 1;
    const auto *bytes = reinterpret_cast<const uchar *>(keys.constData());
    // The first eight bytes of each key as one number decide most comparisons at once.
    struct Item
    {
        quint64 prefix;
        int index;
    };
    std::vector<Item> items(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const qsizetype from = starts[size_t(i)];
        const qsizetype length = starts[size_t(i) + 1] - 1 - from;
        quint64 prefix = 0;
        for (qsizetype k = 0; k < 8; ++k)
            prefix = prefix << 8 | (k < length ? bytes[from + k] : 0);
        items[size_t(i)] = { prefix, i };
    }
    const auto compare = [&](int a, int b) {
        const qsizetype fromA = starts[size_t(a)];
        const qsizetype fromB = starts[size_t(b)];
        const qsizetype lengthA = starts[size_t(a) + 1] - 1 - fromA;
        const qsizetype lengthB = starts[size_t(b) + 1] - 1 - fromB;
        const int r = std::memcmp(bytes + fromA, bytes + fromB, size_t(std::min(lengthA, lengthB)));
        return r != 0 ? r : (lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0);
    };
    std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return compare(a.index, b.index) < 0;
    });
    std::vector<int> byKey(size_t(std::max(n, 0)));
    std::vector<int> groupStarts;
    for (int k = 0; k < n; ++k) {
        byKey[size_t(k)] = items[size_t(k)].index;
        if (k == 0 || items[size_t(k - 1)].prefix != items[size_t(k)].prefix
            || compare(items[size_t(k - 1)].index, items[size_t(k)].index) != 0)
            groupStarts.push_back(k);
    }
    items = std::vector<Item>();
    return placesOfGroups(byKey, groupStarts);
}

} // namespace LoadOrder
