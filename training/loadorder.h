#pragma once

#include <QStringList>

#include <vector>

class QCollator;

// The order in which a load of Data.xml leaves the training table.
namespace LoadOrder {

// The final index of each message (in the order the file holds them) that inserting them one
// by one into an empty table with FindInsertPosition and OpenSlot gives, in O(n log n) instead
// of O(n^2). The collator is the table's order.
std::vector<int> places(const QStringList &messages, const QCollator &collator);

} // namespace LoadOrder
