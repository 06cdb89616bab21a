#pragma once

#include "training/trainingentries.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

class DataFileReader;
class EntryTable;

// Data.xml, the training file: its elements decoded into entries, the table written back, and
// the rule for a damaged file. A damaged file loses nothing: every complete entry before the
// damage is loaded, and lastLoadProblem says what was wrong; the next save keeps such a file
// under a name of its own (Data.damaged.xml, Data.damaged-2.xml, ...) and leaves Data.bak as it
// is.
class TrainingFileCodec
{
public:
    // The path of an entry's element.
    static const QLatin1String EntryPath; // "xml\entry"

    // The four fields of one entry's element given as text, entities decoded.
    static modDatabase::TrainingEntry entryFromElement(QStringView content);

    // Loads folder's Data.xml into table: into an empty table in one go in sorted order, into
    // one that holds entries one by one in their sorted places.
    void load(const QString &folder, EntryTable &table);
    // After a load that met a damaged or unreadable Data.xml, a status line that says so and how
    // many entries were read; empty when the file loaded whole or there was none.
    QString lastLoadProblem() const { return m_loadProblem; }

    // Writes table to folder's Data.xml and keeps the former file as Data.bak. On failure
    // nothing on disk has changed and the result is false.
    bool save(const QString &folder, const EntryTable &table);
    // Why the last save failed, as the system words it; empty after a success.
    QString lastSaveError() const { return m_saveError; }

private:
    void noteLoad(const QString &folder, int outcome, const DataFileReader &reader);

    QString m_saveError;
    // The last load met a damaged file: it is kept aside before the next save replaces it.
    bool m_loadDamaged = false;
    QString m_loadProblem;
};
