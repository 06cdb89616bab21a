#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Reads the elements "xml\entry" of Data.xml as the XML path reader finds them (carriage-return
// + line-feed pairs removed first, tag names in any case, the root's content ending at the first
// closing root tag), but from the file's bytes in pieces, so that the file is never held whole,
// and without stopping silently at damage: every complete element before it is delivered and
// the damage is described.
class DataFileReader
{
public:
    enum class Outcome {
        Complete, // the root was closed
        NoFile, // no file at the path
        Damaged, // the file ends early or an element is not closed
        Unreadable
    };

    // Calls `deliver` with the raw inner bytes of each element, in file order.
    Outcome read(const QString &path, const std::function<void(QByteArrayView)> &deliver);

    int elementsRead() const { return m_elements; }
    // What was wrong, in a few words ("it ends before </XML>"); empty when complete.
    QString damage() const { return m_damage; }

private:
    int m_elements = 0;
    QString m_damage;
};
