#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

// The case-folded messages of all entries in one byte string, each followed by a 0xFF byte,
// so that one memmem answers a lookup (a case-insensitive search per entry costs many times
// more). Each UTF-16 unit becomes one to three bytes as in UTF-8, surrogates included one by
// one; that code is exact for any text, never yields 0xFF, and no continuation byte can start
// a match, so the bytes match exactly where the texts do.
class SearchBuffer
{
public:
    void clear();

    void append(const QString &message) { insert(count(), message); }
    void insert(int index, const QString &message);
    void remove(int index);
    void replace(int index, const QString &message);

    // Index of the first message that contains the folded needle, or -1.
    int find(const QString &foldedNeedle) const;

    int count() const { return int(m_starts.size()) - 1; }

private:
    static QByteArray encoded(QStringView text);
    const char *search(const QByteArray &needle) const;
    void shiftFrom(int index, qsizetype delta);

    QByteArray m_bytes;
    // Where each message begins, and one past the end of the last.
    std::vector<qsizetype> m_starts { 0 };
};
