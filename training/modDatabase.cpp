/*
 * Forwards each modDatabase call to the current TrainingStore, or to its EntryTable, its
 * SortedInsertion helpers or its UnansweredFile. The only state kept here is the pointer to the
 * store set last. Every call resolves the store anew, so setCurrentStore redirects all later calls
 * at once.
 */
#include "training/modDatabase.h"

#include "training/datafolder.h"
#include "training/sortedinsertion.h"
#include "training/trainingstore.h"

namespace {

// Not owned: setCurrentStore keeps the pointer as given, and nothing here deletes it.
TrainingStore *current = nullptr;

EntryTable &table()
{
    // Looked up on each call rather than cached, so a store set later is seen by the next call.
    return modDatabase::currentStore().table();
}

} // namespace

namespace modDatabase {

void setCurrentStore(TrainingStore *store)
{
    current = store;
}

TrainingStore &currentStore()
{
    if (current)
        return *current;
    // Built on the first call made with no store set and kept until the process ends. After
    // setCurrentStore(nullptr), calls reach this same store again, with whatever it held before.
    static TrainingStore own;
    return own;
}

void setDataFolder(const QString &folder)
{
    currentStore().setFolder(folder);
}

QString dataFolder()
{
    return currentStore().folder();
}

QString defaultDataFolder(const QString &executableFolder)
{
    return DataFolder::defaultFolder(executableFolder);
}

const TrainingEntries &TrainingTable()
{
    return table().entries();
}

int EntryCount()
{
    return table().count();
}

int CurrentIndex()
{
    return table().currentIndex();
}

bool setEntry(int index, const TrainingEntry &entry)
{
    return table().setEntry(index, entry);
}

void clearTrainingTable()
{
    table().clear();
}

quint64 tableGeneration()
{
    return table().generation();
}

void LoadTrainingTable()
{
    currentStore().load();
}

QString lastLoadProblem()
{
    return currentStore().lastLoadProblem();
}

void InsertSorted(const QString &XMLPath, const QString &XMLContent)
{
    SortedInsertion::insertSorted(table(), XMLPath, XMLContent);
}

void FindInsertPosition(const QString &key)
{
    // The sorted-insertion steps act on the same table, so the CurrentIndex set here is the slot
    // OpenSlot opens next.
    SortedInsertion::findInsertPosition(table(), key);
}

void OpenSlot()
{
    SortedInsertion::openSlot(table());
}

void AppendEntry()
{
    table().append();
}

bool DeleteEntry(int index)
{
    return table().remove(index);
}

QString FindResponse(const QString &searchText, const QString &fieldName)
{
    return table().findResponse(searchText, fieldName);
}

void rebuildIndex()
{
    table().rebuildIndex();
}

void waitForIndex()
{
    table().waitForIndex();
}

int indexedEntryCount()
{
    return table().indexedEntryCount();
}

qint64 indexMemoryBytes()
{
    return table().indexMemoryBytes();
}

bool SaveTrainingTable()
{
    return currentStore().save();
}

QString lastSaveError()
{
    return currentStore().lastSaveError();
}

UnansweredFile &unansweredFile()
{
    return currentStore().unanswered();
}

void AppendUnanswered(const QString &message)
{
    unansweredFile().append(message);
}

void AppendUnanswered(const QString &message, const QString &sender)
{
    unansweredFile().append(message, sender);
}

QStringList ReadUnanswered()
{
    return unansweredFile().readLines();
}

QStringList ReadUnanswered(int maxLines)
{
    return unansweredFile().readLines(maxLines);
}

bool DeleteUnanswered()
{
    return unansweredFile().remove();
}

bool DeleteUnanswered(int count)
{
    return unansweredFile().removeFirst(count);
}

} // namespace modDatabase
