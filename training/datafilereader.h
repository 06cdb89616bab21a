#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;

#include <functional>

// Reads the elements "xml\entry" of Data.xml as the XML path reader finds them (carriage-return
// + line-feed pairs removed first, tag names in any case, the root's content ending at the first
// closing root tag), but from the file's bytes in pieces, so that the file is never held whole,
// and without stopping silently at damage: every complete element before it is delivered and
// the damage is described. Text after the closing root and an element longer than
// MaxEntryBytes are damage too, so that the bytes held at once stay small whatever the file.
// Only a regular file is read (a named pipe is never opened).
class DataFileReader
{
public:
    enum class Outcome {
        Complete, // the root was closed
        NoFile, // no file at the path
        Damaged, // the file ends early, an element is not closed or too long, or text follows
        Unreadable,
        NotRegular // a folder, a named pipe, a device, a link to nothing: damage() says which
    };

    static constexpr qsizetype MaxEntryBytes = qsizetype(4) << 20;

    // Calls `deliver` with the raw inner bytes of each element, in file order.
    Outcome read(const QString &path, const std::function<void(QByteArrayView)> &deliver);

    int elementsRead() const { return m_elements; }
    // What was wrong, in a few words ("it ends before </XML>"); empty when complete.
    QString damage() const { return m_damage; }

private:
    Outcome finish(QFile &file, QByteArrayView rest);

    int m_elements = 0;
    QString m_damage;
};
