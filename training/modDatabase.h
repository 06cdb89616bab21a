#pragma once

#include "training/trainingentries.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

class TrainingStore;
class UnansweredFile;

// The training data under the names the tests and tools speak: each function acts on the
// current training store (see TrainingStore, which says what each does). The program builds its
// store, hands it to what uses it and makes it the current one; without one set, the current
// store is one of the process's own. Used from the window thread only.
namespace modDatabase {

// Makes store the current one (null: the process's own again); the store must outlive that.
void setCurrentStore(TrainingStore *store);
TrainingStore &currentStore();

// The folder of Data.xml, Data.bak and UnAns.dat. Until it is set it is defaultDataFolder().
void setDataFolder(const QString &folder);
QString dataFolder();
// executableFolder when it is a writable folder (a copy run from where it was unpacked),
// otherwise the per-user data folder, which is created if needed (an installed copy).
QString defaultDataFolder(const QString &executableFolder = QCoreApplication::applicationDirPath());

// The entries, read by value (see TrainingEntries).
const TrainingEntries &TrainingTable();
int EntryCount();
int CurrentIndex();

// Dialogs change an entry's texts through setEntry, never by writing the table directly, so
// that lookups see the change at once. False when index is out of range.
bool setEntry(int index, const TrainingEntry &entry);
// Empties the table, e.g. before a fresh load.
void clearTrainingTable();
// Counts the emptyings, so that a view of the table can tell a new table from the one it knew.
quint64 tableGeneration();

// Loads Data.xml into the table in sorted order. A damaged file loses nothing: every complete
// entry before the damage is loaded, and lastLoadProblem says what was wrong.
void LoadTrainingTable();
// After a load that met a damaged or unreadable Data.xml, a status line that says so and how
// many entries were read; empty when the file loaded whole or there was none. The next save
// keeps such a file under a name of its own (Data.damaged.xml, Data.damaged-2.xml, ...) and
// leaves Data.bak as it is.
QString lastLoadProblem();
// Places one delivered "xml\entry" element in its sorted place.
void InsertSorted(const QString &XMLPath, const QString &XMLContent);
// Sets CurrentIndex to where an entry with Message `key` belongs among all entries but the last.
void FindInsertPosition(const QString &key);
// Moves the entries from CurrentIndex on up by one place over the last one.
void OpenSlot();

void AppendEntry();
// False when index is out of range; nothing changes then.
bool DeleteEntry(int index);
// fieldName of the first entry, in table order, whose Message contains searchText without
// regard to case; fieldName is "Response1", "Response2" or "Response3", case included.
QString FindResponse(const QString &searchText, const QString &fieldName);

// The lookup index: FindResponse answers the same with it as without it, only faster. It is
// built on a worker thread after a load, at every save and after an edit of an entry it
// covers, and taken into use by the first lookup after it is ready; until then lookups scan.
// Entries appended since it was built are scanned behind it.
// Starts building an index over the table as it stands, unless one covers it or is being built.
void rebuildIndex();
// Builds the index over the table as it stands, if needed, and waits until it is in use.
void waitForIndex();
// How many entries, from the first, the index in use covers: 0 while lookups scan.
int indexedEntryCount();
// The heap the index in use holds.
qint64 indexMemoryBytes();

// Writes the table to Data.xml and keeps the former file as Data.bak. On failure nothing on
// disk has changed and the result is false.
bool SaveTrainingTable();
// Why the last SaveTrainingTable failed, as the system words it; empty after a success.
QString lastSaveError();

// UnAns.dat, through UnansweredFile (its bounds and reports are there).
UnansweredFile &unansweredFile();
void AppendUnanswered(const QString &message);
// With the sender, whose lines a day are bounded.
void AppendUnanswered(const QString &message, const QString &sender);
QStringList ReadUnanswered();
// The first maxLines lines only; the rest of the file is not read.
QStringList ReadUnanswered(int maxLines);
// Deletes UnAns.dat.
bool DeleteUnanswered();
// Removes the first `count` lines (those ReadUnanswered gave earlier) and keeps the lines
// appended since; the file goes when nothing is left.
bool DeleteUnanswered(int count);

} // namespace modDatabase
