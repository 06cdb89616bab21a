#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

class QCollator;

// The order in which a load of Data.xml leaves the training table.
namespace LoadOrder {

// The final index of each message (in the order the file holds them) that inserting them one
// by one into an empty table with FindInsertPosition and OpenSlot gives, in O(n log n) instead
// of O(n^2). The collator is the table's order.
std::vector<int> places(const QStringList &messages, const QCollator &collator);

// The same for keys compared byte by byte: key i is keys[starts[i] .. starts[i + 1] - 1), the
// byte at starts[i + 1] - 1 being a separator that is not part of it. In the C locale the
// case-folded messages coded as in SearchBuffer compare so, as the table's order does.
std::vector<int> placesOfKeys(const QByteArray &keys, const std::vector<qsizetype> &starts);

} // namespace LoadOrder
