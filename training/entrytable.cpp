/*
 * Keeps the training entries and a case-folded copy of their messages in step, and drives the
 * background index build. Every change to a message goes through the search buffer, whose
 * generation tells whether an index request is stale. collectIndex runs before most lookups and
 * changes, so that a finished index is taken into use and the builder's spent bytes are let go of
 * first. takeLoaded orders a fresh load by replaying where each arrival would have been placed,
 * then permutes the entries and the folded bytes into that order.
 */
#include "training/entrytable.h"

#include "training/loadorder.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>

using modDatabase::TrainingEntry;

namespace {

// Hands freed heap pages back to the system (the C library keeps them otherwise).
void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

const QCollator &EntryTable::messageCollator()
{
    static QCollator collator;
    static bool ready = false;
    // Rebuilt whenever the default locale differs from the one it was made with, so a locale
    // change takes effect at the next call.
    if (!ready || collator.locale() != QLocale()) {
        collator = QCollator(QLocale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        ready = true;
    }
    return collator;
}

void EntryTable::collectIndex()
{
    // Cheap atomic test first, so that every lookup can afford this call.
    if (!m_builder.hasFinished())
        return;
    if (std::optional<IndexBuilder::Finished> finished = m_builder.takeFinished()) {
        // Whatever install hands back is given to the builder, whose worker frees it off this
        // thread.
        m_builder.dispose(
            m_folded.install(std::move(finished->index), finished->count, finished->generation));
    }
}

void EntryTable::rebuildIndex()
{
    collectIndex();
    const int count = m_folded.count();
    // The requested count and the buffer's generation identify a table state, so a second call for
    // a state already requested queues no duplicate build.
    if (count == 0 || m_folded.indexedCount() == count
        || (m_requestedCount == count && m_requestedGeneration == m_folded.generation()))
        return;
    m_requestedCount = count;
    m_requestedGeneration = m_folded.generation();
    m_builder.request(m_folded.snapshot());
}

void EntryTable::waitForIndex()
{
    rebuildIndex();
    // Wait first and collect after: the finished index is only in use once collectIndex installs
    // it.
    m_builder.wait();
    collectIndex();
}

int EntryTable::indexedEntryCount()
{
    collectIndex();
    return m_folded.indexedCount();
}

qint64 EntryTable::indexMemoryBytes()
{
    collectIndex();
    const SearchIndex *index = m_folded.index();
    return index ? qint64(index->memoryBytes()) : 0;
}

void EntryTable::placeAt(int index, const TrainingEntry &entry)
{
    // Only a changed message is re-folded, so an edit of the responses alone leaves the buffer's
    // generation, and the index, as they were.
    if (!m_entries.textEquals(index, TrainingEntries::Message, entry.Message))
        m_folded.replace(index, entry.Message);
    m_entries.replace(index, entry);
}

bool EntryTable::setEntry(int index, const TrainingEntry &entry)
{
    if (index < 0 || index >= count())
        return false;
    // A build that ended gives its bytes back first, so that the change need not copy them.
    collectIndex();
    const quint64 generation = m_folded.generation();
    placeAt(index, entry);
    // A rebuild is asked for only when the buffer itself changed.
    if (m_folded.generation() != generation)
        rebuildIndex();
    return true;
}

void EntryTable::clear()
{
    m_entries.clear();
    m_folded.clear();
    m_currentIndex = 0;
    // Bumps the table's own generation, not the buffer's, so views can tell the table was emptied.
    ++m_generation;
}

void EntryTable::append()
{
    collectIndex();
    m_entries.append(TrainingEntry());
    // No rebuild here: entries appended after the index was built are scanned behind it.
    m_folded.append(QString());
    m_currentIndex = count() - 1;
}

bool EntryTable::remove(int index)
{
    if (index < 0 || index >= m_entries.size())
        return false;
    collectIndex();
    const quint64 generation = m_folded.generation();
    m_entries.remove(index);
    m_folded.remove(index);
    // Keeps the current index in range: removing index 4 of 5 entries makes it 3; removing the
    // only entry makes it -1.
    m_currentIndex = std::min(index, count() - 1);
    if (m_folded.generation() != generation)
        rebuildIndex();
    return true;
}

void EntryTable::moveLastToCurrent()
{
    const int last = count() - 1;
    // Nothing moves when the current entry already is the last one or lies outside the table.
    if (m_currentIndex < 0 || m_currentIndex >= last)
        return;
    m_entries.move(last, m_currentIndex);
    // The folded message follows its entry from the end to the current place; no rebuild is asked
    // for here.
    m_folded.remove(last);
    m_folded.insert(m_currentIndex, m_entries.text(m_currentIndex, TrainingEntries::Message));
}

int EntryTable::findEntry(const QString &searchText)
{
    collectIndex();
    // Folded the same way as the buffer's contents, so the comparison ignores case.
    return m_folded.find(searchText.toCaseFolded());
}

int EntryTable::findEntryFrom(const QString &searchText, int from) const
{
    // Const and without collectIndex, so it only scans.
    return m_folded.findFrom(searchText.toCaseFolded(), from);
}

QString EntryTable::findResponse(const QString &searchText, TrainingEntries::Field field)
{
    const int index = findEntry(searchText);
    return index < 0 ? QString() : m_entries.text(index, field);
}

QString EntryTable::findResponse(const QString &searchText, const QString &fieldName)
{
    TrainingEntries::Field field;
    if (fieldName == QLatin1String("Response1"))
        field = TrainingEntries::Response1;
    else if (fieldName == QLatin1String("Response2"))
        field = TrainingEntries::Response2;
    else if (fieldName == QLatin1String("Response3"))
        field = TrainingEntries::Response3;
    else
        return QString();
    return findResponse(searchText, field);
}

void EntryTable::takeLoaded(TrainingEntries entries, QByteArray folded,
    std::vector<qsizetype> starts, bool foldsLikeCompare)
{
    if (entries.isEmpty())
        return;
    std::vector<int> place;
    const QCollator &collator = messageCollator();
    // With the C locale and folded codes that sort as compare() does, the bytes already held serve
    // as sort keys; otherwise the messages are collated.
    if (collator.locale().language() == QLocale::C && foldsLikeCompare) {
        place = LoadOrder::placesOfKeys(folded, starts);
    } else {
        QStringList messages;
        messages.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i)
            messages.append(entries.text(i, TrainingEntries::Message));
        place = LoadOrder::places(messages, collator);
    }
    // place[i] is the table position of arrival i, so the last arrival's position becomes current.
    m_currentIndex = place.back();
    // The ordering's work arrays are gone; give their pages back before the folded messages
    // are copied, so that the load's peak stays near what the table keeps.
    releaseFreeMemory();

    // The folded messages in table order; where each begins is found again from the
    // separators once the arrival order's starts are gone.
    {
        std::vector<int> atPlace(place.size());
        // The inverse permutation: for place {2,0,1}, atPlace is {1,2,0}, the arrival that fills
        // each table slot.
        for (int i = 0; i < int(place.size()); ++i)
            atPlace[size_t(place[size_t(i)])] = i;
        // Same size as the arrival buffer, since whole slices, separators included, are only
        // reordered.
        QByteArray ordered(folded.size(), Qt::Uninitialized);
        char *out = ordered.data();
        for (const int i : atPlace) {
            const qsizetype length = starts[size_t(i) + 1] - starts[size_t(i)];
            std::memcpy(out, folded.constData() + starts[size_t(i)], size_t(length));
            out += length;
        }
        // The arrival bytes and starts are released before the new starts are built, keeping the
        // peak low.
        folded = QByteArray();
        starts = std::vector<qsizetype>();
        std::vector<qsizetype> orderedStarts;
        orderedStarts.reserve(atPlace.size() + 1);
        orderedStarts.push_back(0);
        const char *begin = ordered.constData();
        for (const char *at = begin; at < begin + ordered.size();) {
            at = static_cast<const char *>(
                     std::memchr(at, char(0xFF), size_t(begin + ordered.size() - at)))
                + 1;
            // Each separator found gives the start of the next message, so the last push is the
            // buffer's size, one past the end.
            orderedStarts.push_back(at - begin);
        }
        m_folded.assignFolded(std::move(ordered), std::move(orderedStarts));
    }

    // Put each arrival in its place by following the cycles of the permutation.
    for (int i = 0; i < int(place.size()); ++i) {
        // Each swap puts one arrival in its final slot: for place {2,0,1} and entries A,B,C, two
        // swaps give B,C,A, and place becomes {0,1,2}.
        while (place[size_t(i)] != i) {
            entries.swapEntries(i, place[size_t(i)]);
            std::swap(place[size_t(i)], place[size_t(place[size_t(i)])]);
        }
    }
    m_entries = std::move(entries);
    // The first lookups scan while the index is built.
    rebuildIndex();
}
