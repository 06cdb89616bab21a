#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <iterator>
#include <vector>

namespace modDatabase {

struct TrainingEntry
{
    QString Message;
    QString Response1;
    QString Response2;
    QString Response3;
};

} // namespace modDatabase

// Four implicitly shared texts: an entry may be moved in memory as a block.
Q_DECLARE_TYPEINFO(modDatabase::TrainingEntry, Q_RELOCATABLE_TYPE);

// The training table as it is kept: each entry's four texts in one block of its own, a byte a
// character when every character fits in Latin-1 (as nearly all of a Data.xml does) and UTF-16
// otherwise, so that a text reads back exactly as it was set. An entry costs a pointer and one
// block instead of four strings; texts are made when they are read.
class TrainingEntries
{
public:
    enum Field { Message, Response1, Response2, Response3 };

    class const_iterator
    {
    public:
        // Entries are made as they are read, so it yields values: an input iterator.
        using iterator_category = std::input_iterator_tag;
        using value_type = modDatabase::TrainingEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = modDatabase::TrainingEntry;

        const_iterator() = default;
        const_iterator(const TrainingEntries *table, int index) : m_table(table), m_index(index) { }
        modDatabase::TrainingEntry operator*() const { return m_table->at(m_index); }
        const_iterator &operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator before = *this; ++m_index; return before; }
        bool operator==(const_iterator other) const { return m_index == other.m_index; }
        bool operator!=(const_iterator other) const { return m_index != other.m_index; }

    private:
        const TrainingEntries *m_table = nullptr;
        int m_index = 0;
    };

    TrainingEntries() = default;
    TrainingEntries(const TrainingEntries &other);
    TrainingEntries &operator=(const TrainingEntries &other);
    TrainingEntries(TrainingEntries &&) noexcept = default;
    TrainingEntries &operator=(TrainingEntries &&) noexcept = default;
    ~TrainingEntries();

    int size() const { return int(m_blocks.size()); }
    int count() const { return size(); }
    bool isEmpty() const { return m_blocks.empty(); }

    modDatabase::TrainingEntry at(int index) const;
    modDatabase::TrainingEntry operator[](int index) const { return at(index); }
    modDatabase::TrainingEntry constFirst() const { return at(0); }
    modDatabase::TrainingEntry constLast() const { return at(size() - 1); }
    // One text of an entry, without making the other three.
    QString text(int index, Field field) const;
    // One text without a string of its own: a view into the entry's block, or into `buffer`
    // (its room reused) when the block holds the text a byte a character. The view holds until
    // the entry or the buffer changes.
    QStringView textView(int index, Field field, QString &buffer) const;
    // Whether an entry's text equals `text`, without making it.
    bool textEquals(int index, Field field, QStringView text) const;

    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

    void reserve(int count) { m_blocks.reserve(size_t(count)); }
    void clear();
    void append(const modDatabase::TrainingEntry &entry);
    void append(QStringView message, QStringView response1, QStringView response2,
        QStringView response3);
    void insert(int index, const modDatabase::TrainingEntry &entry);
    void replace(int index, const modDatabase::TrainingEntry &entry);
    void remove(int index);
    // Moves the entry at `from` to `to`, the entries between shifting by one.
    void move(int from, int to);
    void swapEntries(int a, int b) { std::swap(m_blocks[size_t(a)], m_blocks[size_t(b)]); }
    // Moves all of other's entries behind these; other is left empty.
    void takeAll(TrainingEntries &other);

    // The heap the entries hold: the blocks as requested, and the array of their addresses.
    size_t memoryBytes() const;

private:
    static char *pack(const QStringView (&texts)[4]);
    static char *pack(const modDatabase::TrainingEntry &entry);
    static void release(char *block);

    std::vector<char *> m_blocks;
};
