#pragma once

#include <QString>

class EntryTable;

// Entries placed one by one in their sorted place, as the training file's elements are
// delivered to a table that already holds entries.
namespace SortedInsertion {

// Places one delivered "xml\entry" element in its sorted place; elements of other paths are
// left out.
void insertSorted(EntryTable &table, const QString &XMLPath, const QString &XMLContent);
// Sets the current index to where an entry with Message `key` belongs among all entries but
// the last.
void findInsertPosition(EntryTable &table, const QString &key);
// Moves the entries from the current index on up by one place over the last one.
void openSlot(EntryTable &table);

} // namespace SortedInsertion
