#pragma once

#include "training/searchindex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// The case-folded messages of all entries in one byte string, each followed by a 0xFF byte,
// so that one memmem answers a lookup (a case-insensitive search per entry costs many times
// more). Each UTF-16 unit becomes one to three bytes as in UTF-8, surrogates included one by
// one; that code is exact for any text, never yields 0xFF, and no continuation byte can start
// a match, so the bytes match exactly where the texts do.
//
// A SearchIndex may cover the leading messages: lookups ask it first and scan only the
// messages appended behind it (the tail). Inserting, removing or replacing a message that an
// index covers, or that a snapshot for an index being built covers, drops the index: lookups
// scan everything until a new one is installed.
class SearchBuffer
{
public:
    // What an index is built from: the bytes (shared, not copied), how many messages and bytes
    // it covers, and the state of the buffer it belongs to.
    struct Snapshot
    {
        QByteArray bytes;
        int count = 0;
        qsizetype length = 0;
        quint64 generation = 0;
    };

    void clear();
    // Replaces everything by these messages in one go.
    void assign(const QStringList &messages);
    // The same from messages already folded and coded (as appendFolded codes them, each with
    // its separator), and where each begins, with one past the end of the last.
    void assignFolded(QByteArray bytes, std::vector<qsizetype> starts);
    // Appends the folded message's code, as encoded(message.toCaseFolded()).
    static void appendFolded(QByteArray &out, const QString &message);

    void append(const QString &message) { insert(count(), message); }
    void insert(int index, const QString &message);
    void remove(int index);
    void replace(int index, const QString &message);

    // Index of the first message that contains the folded needle, or -1.
    int find(const QString &foldedNeedle) const;
    // The same without the index, by one memmem over everything.
    int findByScan(const QString &foldedNeedle) const { return findFrom(foldedNeedle, 0); }
    // The first message from `from` on that contains the folded needle, or -1, by a scan.
    int findFrom(const QString &foldedNeedle, int from) const;

    int count() const { return int(m_starts.size()) - 1; }

    Snapshot snapshot();
    // Takes an index built from a snapshot when nothing it covers has changed since; gives
    // back the index it replaces, or the refused one, for the caller to free.
    std::unique_ptr<SearchIndex> install(
        std::unique_ptr<SearchIndex> index, int count, quint64 generation);
    // How many leading messages the index covers (0 without one).
    int indexedCount() const { return m_index ? m_indexedCount : 0; }
    quint64 generation() const { return m_generation; }
    const SearchIndex *index() const { return m_index.get(); }
    // Heap held by the bytes and the message starts (not the index).
    size_t memoryBytes() const;

    static QByteArray encoded(QStringView text);

private:
    int messageAt(qsizetype offset) const;
    int findEmpty(int from = 0) const;
    const char *search(const QByteArray &needle, qsizetype from) const;
    void shiftFrom(int index, qsizetype delta);
    void changing(int index);

    QByteArray m_bytes;
    // Where each message begins, and one past the end of the last.
    std::vector<qsizetype> m_starts { 0 };

    std::unique_ptr<SearchIndex> m_index;
    int m_indexedCount = 0;
    // Changes with every change to a covered message; an index built from an older snapshot
    // is refused.
    quint64 m_generation = 0;
    // Messages below this are covered by the index or by a snapshot taken for one.
    int m_covered = 0;
};
