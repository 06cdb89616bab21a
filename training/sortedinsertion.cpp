/*
 * Puts one entry element into an already filled EntryTable at its collated place. insertSorted
 * first appends a slot, findInsertPosition bisects the entries before it to set the current index,
 * and openSlot and placeAt put the entry there.
 */
#include "training/sortedinsertion.h"

#include "training/entrytable.h"
#include "training/trainingfilecodec.h"

#include <QCollator>

namespace SortedInsertion {

void insertSorted(EntryTable &table, const QString &XMLPath, const QString &XMLContent)
{
    if (XMLPath.compare(TrainingFileCodec::EntryPath, Qt::CaseInsensitive) != 0)
        return;
    // Because the slot is appended before the search, the search skips the last entry, and an
    // entry sorting last goes straight into that slot without openSlot.
    table.append();
    const modDatabase::TrainingEntry entry = TrainingFileCodec::entryFromElement(XMLContent);
    if (table.count() == 1)
        table.setCurrentIndex(0);
    else
        findInsertPosition(table, entry.Message);
    if (table.currentIndex() < table.count() - 1)
        openSlot(table);
    table.placeAt(table.currentIndex(), entry);
}

void findInsertPosition(EntryTable &table, const QString &key)
{
    const QCollator &collator = EntryTable::messageCollator();
    const TrainingEntries &entries = table.entries();
    int lo = 0;
    // For example, take messages a and c plus the slot. Key b passes a (lo becomes 1), then falls
    // below c with half 0, giving index 1. Key d passes c, lo becomes 2, which is above hi, so the
    // index is the slot itself.
    int hi = int(entries.size()) - 2;
    if (hi < 0) {
        table.setCurrentIndex(0);
        return;
    }
    for (;;) {
        const int half = (hi - lo) / 2;
        const int mid = lo + half;
        const int r = collator.compare(key, entries.text(mid, TrainingEntries::Message));
        if (r < 0) {
            if (half == 0) {
                table.setCurrentIndex(mid);
                return;
            }
            hi = mid;
        } else if (r > 0) {
            lo = mid + 1;
            if (lo > hi) {
                table.setCurrentIndex(lo);
                return;
            }
        } else {
            // An equal message stops the search at the match found, which need not be the first of
            // a run of equals.
            table.setCurrentIndex(mid);
            return;
        }
    }
}

void openSlot(EntryTable &table)
{
    table.moveLastToCurrent();
}

} // namespace SortedInsertion
