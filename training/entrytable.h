#pragma once

#include "training/indexbuilder.h"
#include "training/searchbuffer.h"
#include "training/trainingentries.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QCollator;

// The training table as the bot looks answers up in it: the entries in table order, their
// folded messages in a search buffer, and the lookup index over them. Used from one thread.
//
// The lookup index: findResponse answers the same with it as without it, only faster. It is
// built on a worker thread after a load, at every save and after an edit of an entry it
// covers, and taken into use by the first lookup after it is ready; until then lookups scan.
// Entries appended since it was built are scanned behind it.
class EntryTable
{
public:
    EntryTable() = default;
    EntryTable(const EntryTable &) = delete;
    EntryTable &operator=(const EntryTable &) = delete;

    // The entries, read by value (see TrainingEntries).
    const TrainingEntries &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    // The entry the last append, insertion or delete was about.
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    // Counts the emptyings, so that a view of the table can tell a new table from the one it knew.
    quint64 generation() const { return m_generation; }

    // Changes an entry's texts so that lookups see the change at once. False when index is out
    // of range.
    bool setEntry(int index, const modDatabase::TrainingEntry &entry);
    // Empties the table, e.g. before a fresh load.
    void clear();
    // Appends an empty entry and makes it the current one.
    void append();
    // False when index is out of range; nothing changes then.
    bool remove(int index);
    // Moves the last entry to the current index, the entries from there on up by one place.
    void moveLastToCurrent();
    // setEntry for an index in range, without asking for a new index: for a caller that
    // places many entries and asks once it is done.
    void placeAt(int index, const modDatabase::TrainingEntry &entry);

    // The first entry, in table order, whose Message contains searchText without regard to
    // case; -1 when none does.
    int findEntry(const QString &searchText);
    // The same among the entries from `from` on, by a scan.
    int findEntryFrom(const QString &searchText, int from) const;
    // The field of the first entry, in table order, whose Message contains searchText without
    // regard to case; empty when none does.
    QString findResponse(const QString &searchText, TrainingEntries::Field field);
    // The same with the field named "Response1", "Response2" or "Response3", case included;
    // empty for any other name.
    QString findResponse(const QString &searchText, const QString &fieldName);

    // Starts building an index over the table as it stands, unless one covers it or is being built.
    void rebuildIndex();
    // Builds the index over the table as it stands, if needed, and waits until it is in use.
    void waitForIndex();
    // How many entries, from the first, the index in use covers: 0 while lookups scan.
    int indexedEntryCount();
    // The heap the index in use holds.
    qint64 indexMemoryBytes();

    // Replaces an empty table by entries that came in file order, with their folded messages as
    // SearchBuffer codes them (each with its separator) and where each begins (one past the
    // end of the last as well): they are put in table order, the last arrival's place becoming
    // the current index. foldsLikeCompare: the folded codes are the C locale's sort keys.
    void takeLoaded(TrainingEntries entries, QByteArray folded, std::vector<qsizetype> starts,
        bool foldsLikeCompare);

    // Order of the table: without regard to case, under the user's locale.
    static const QCollator &messageCollator();

private:
    // Takes a finished index into use when it still fits the table.
    void collectIndex();

    TrainingEntries m_entries;
    int m_currentIndex = 0;
    SearchBuffer m_folded;
    quint64 m_generation = 0;
    // The table state the last index request was made for.
    int m_requestedCount = -1;
    quint64 m_requestedGeneration = 0;
    // Last, so that it ends its worker before the rest goes.
    IndexBuilder m_builder;
};
