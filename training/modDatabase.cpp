#include "training/modDatabase.h"

#include "core/ansi.h"
#include "core/savefile.h"
#include "training/clsXMLFileStrParser.h"
#include "training/datafilereader.h"
#include "training/indexbuilder.h"
#include "training/loadorder.h"
#include "training/modXML.h"
#include "training/searchbuffer.h"
#include "training/unansweredfile.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <vector>

namespace {

using modDatabase::TrainingEntry;

const QLatin1String kEntryPath("xml\\entry");

struct Database
{
    TrainingEntries entries;
    int currentIndex = 0;
    SearchBuffer folded;
    QString folder;
    QString saveError;
    quint64 generation = 0;
    // The last load met a damaged file: it is kept aside before the next save replaces it.
    bool loadDamaged = false;
    QString loadProblem;
    // The table state the last index request was made for.
    int requestedCount = -1;
    quint64 requestedGeneration = 0;
    // Last, so that it ends its worker before the rest goes.
    IndexBuilder builder;
    QString unansweredFolder;
};

Database &db()
{
    static Database instance;
    return instance;
}

// Order of the table: without regard to case, under the user's locale.
const QCollator &messageCollator()
{
    static QCollator collator;
    static bool ready = false;
    if (!ready || collator.locale() != QLocale()) {
        collator = QCollator(QLocale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        ready = true;
    }
    return collator;
}

QString filePath(const QString &name)
{
    return QDir(modDatabase::dataFolder()).filePath(name);
}

// Field texts are written with &, < and > as entities, so a text holding one of the file's
// tags reads back as it was instead of cutting its entry apart.
void appendEscaped(QString &out, QStringView text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
}

// Takes a finished index into use when it still fits the table.
void collectIndex()
{
    Database &d = db();
    if (!d.builder.hasFinished())
        return;
    if (std::optional<IndexBuilder::Finished> finished = d.builder.takeFinished()) {
        d.builder.dispose(
            d.folded.install(std::move(finished->index), finished->count, finished->generation));
    }
}

void requestIndex()
{
    Database &d = db();
    collectIndex();
    const int count = d.folded.count();
    if (count == 0 || d.folded.indexedCount() == count
        || (d.requestedCount == count && d.requestedGeneration == d.folded.generation()))
        return;
    d.requestedCount = count;
    d.requestedGeneration = d.folded.generation();
    d.builder.request(d.folded.snapshot());
}

// Windows-1252 as a table, and whether its characters fold one by one as the case-insensitive
// comparison folds them (then the folded codes are the C locale's sort keys).
struct CodePage
{
    char16_t unit[256];
    bool foldsLikeCompare = true;
};

const CodePage &codePage()
{
    static const CodePage page = [] {
        CodePage p;
        for (int b = 0; b < 256; ++b) {
            const QString c = Ansi::toText(QByteArray(1, char(b)));
            p.unit[b] = c.size() == 1 ? c.at(0).unicode() : u'?';
            const QString folded = c.toCaseFolded();
            if (folded.size() != 1 || folded.at(0) != QChar(p.unit[b]).toCaseFolded())
                p.foldsLikeCompare = false;
        }
        return p;
    }();
    return page;
}

// A field's characters as text, the five entities decoded. Unit is char16_t for an element
// given as text, uchar for one read from the file's bytes; `unit` maps one to a character.
template <typename Unit, typename Map>
void decodeField(QString &text, const Unit *data, qsizetype size, Map unit)
{
    text.resize(size);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const char16_t *begin = out;
    static const struct
    {
        QByteArrayView entity;
        char16_t character;
    } kEntities[] = {
        { "&amp;", u'&' },
        { "&lt;", u'<' },
        { "&gt;", u'>' },
        { "&quot;", u'"' },
        { "&apos;", u'\'' },
    };
    const auto startsWith = [&](qsizetype at, QByteArrayView entity) {
        if (size - at < entity.size())
            return false;
        for (qsizetype k = 0; k < entity.size(); ++k) {
            if (data[at + k] != Unit(uchar(entity[k])))
                return false;
        }
        return true;
    };
    for (qsizetype i = 0; i < size;) {
        if (data[i] == Unit('&')) {
            bool replaced = false;
            for (const auto &e : kEntities) {
                if (startsWith(i, e.entity)) {
                    *out++ = e.character;
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        *out++ = unit(data[i]);
        ++i;
    }
    text.truncate(out - begin);
}

// Whether the tag name at `at` is `name` (lower case), in any case, followed by '>'.
template <typename Unit>
bool startsWithName(const Unit *data, qsizetype at, qsizetype size, QByteArrayView name)
{
    if (at + name.size() >= size || data[at + name.size()] != Unit('>'))
        return false;
    for (qsizetype k = 0; k < name.size(); ++k) {
        Unit c = data[at + k];
        if (c >= Unit('A') && c <= Unit('Z'))
            c = Unit(c + ('a' - 'A'));
        if (c != Unit(uchar(name[k])))
            return false;
    }
    return true;
}

// Where the next '<' is from `from` on, or -1.
qsizetype nextTag(const uchar *data, qsizetype from, qsizetype size)
{
    const void *found = from < size ? std::memchr(data + from, '<', size_t(size - from)) : nullptr;
    return found ? static_cast<const uchar *>(found) - data : -1;
}

qsizetype nextTag(const char16_t *data, qsizetype from, qsizetype size)
{
    return from < size ? QStringView(data, size).indexOf(u'<', from) : -1;
}

// The four fields of one "xml\entry" element: the text between the first <Message> and the
// first </Message> after the element's start, and so on, tag names without regard to case.
// Each goes to its string in `fields`, whose room is reused.
template <typename Unit, typename Map>
void fieldsOf(QString (&fields)[4], const Unit *data, qsizetype size, Map unit)
{
    static constexpr QByteArrayView kNames[4]
        = { "message", "response1", "response2", "response3" };
    qsizetype opening[4] = { -1, -1, -1, -1 };
    qsizetype closing[4] = { -1, -1, -1, -1 };
    int pending = 8;
    for (qsizetype at = nextTag(data, 0, size); at >= 0 && pending > 0;
         at = nextTag(data, at + 1, size)) {
        const bool isClosing = at + 1 < size && data[at + 1] == Unit('/');
        const qsizetype nameAt = at + (isClosing ? 2 : 1);
        // The names differ in length or in their last character, so a tag is at most one
        // field's: "message>", or "response" with 1, 2 or 3 and ">".
        int f = -1;
        if (startsWithName(data, nameAt, size, kNames[0]))
            f = 0;
        else if (nameAt + 9 < size && data[nameAt + 8] >= Unit('1') && data[nameAt + 8] <= Unit('3')
            && startsWithName(data, nameAt, size, kNames[1 + int(data[nameAt + 8] - Unit('1'))]))
            f = 1 + int(data[nameAt + 8] - Unit('1'));
        if (f < 0)
            continue;
        qsizetype &found = isClosing ? closing[f] : opening[f];
        if (found < 0) {
            found = at;
            --pending;
        }
    }
    for (int f = 0; f < 4; ++f) {
        const qsizetype start = opening[f] + kNames[f].size() + 2;
        if (opening[f] >= 0 && closing[f] > start)
            decodeField(fields[f], data + start, closing[f] - start, unit);
        else
            fields[f].resize(0);
    }
}

TrainingEntry entryFromContent(QStringView content)
{
    QString fields[4];
    fieldsOf(fields, content.utf16(), content.size(), [](char16_t c) { return c; });
    return { fields[0], fields[1], fields[2], fields[3] };
}

void fieldsFromBytes(QString (&fields)[4], QByteArrayView content, const CodePage &page)
{
    fieldsOf(fields, reinterpret_cast<const uchar *>(content.data()), content.size(),
        [&page](uchar b) { return page.unit[b]; });
}

// Elements of Data.xml decoded into entries and folded messages.
struct DecodedBatch
{
    TrainingEntries entries;
    QByteArray folded;
    // Where each message's folded code ends in `folded`, its separator included.
    std::vector<qsizetype> ends;
};

DecodedBatch decodeBatch(const QByteArray &contents, const std::vector<qsizetype> &ends,
    const CodePage &page)
{
    DecodedBatch batch;
    batch.ends.reserve(ends.size());
    QString fields[4];
    qsizetype from = 0;
    for (const qsizetype end : ends) {
        fieldsFromBytes(fields, QByteArrayView(contents).sliced(from, end - from), page);
        from = end;
        batch.entries.append(fields[0], fields[1], fields[2], fields[3]);
        SearchBuffer::appendFolded(batch.folded, fields[0]);
        batch.folded += char(0xFF);
        batch.ends.push_back(batch.folded.size());
    }
    return batch;
}

// Gathers the elements as the reader delivers them into batches of about BatchBytes, decodes
// each batch on a thread of its own (a few at a time) and hands the results to `take` in the
// order the elements came. A file of one batch is decoded on the calling thread.
class ParallelDecode
{
public:
    using Take = std::function<void(DecodedBatch &)>;

    ParallelDecode(const CodePage &page, Take take)
        : m_page(page)
        , m_take(std::move(take))
        , m_workers(std::min(QThread::idealThreadCount() - 1, 4))
    { }
    // Batches not taken (the read ended in an exception) are waited for and dropped.
    ~ParallelDecode()
    {
        for (std::future<DecodedBatch> &running : m_running)
            running.wait();
    }
    ParallelDecode(const ParallelDecode &) = delete;
    ParallelDecode &operator=(const ParallelDecode &) = delete;

    void add(QByteArrayView content)
    {
        m_contents += content;
        m_ends.push_back(m_contents.size());
        if (m_contents.size() < BatchBytes)
            return;
        if (m_workers > 0) {
            startBatch();
        } else {
            // A single processor: decoding beside the reading gains nothing.
            takeNow();
        }
    }

    void finish()
    {
        if (!m_ends.empty()) {
            if (m_running.empty())
                takeNow();
            else
                startBatch();
        }
        while (!m_running.empty())
            takeOldest();
    }

private:
    static constexpr qsizetype BatchBytes = 256 * 1024;

    void startBatch()
    {
        if (int(m_running.size()) >= m_workers)
            takeOldest();
        m_running.push_back(std::async(std::launch::async,
            [contents = std::move(m_contents), ends = std::move(m_ends), &page = m_page] {
                return decodeBatch(contents, ends, page);
            }));
        m_contents = QByteArray();
        m_contents.reserve(BatchBytes + BatchBytes / 8);
        m_ends = std::vector<qsizetype>();
    }

    void takeNow()
    {
        DecodedBatch batch = decodeBatch(m_contents, m_ends, m_page);
        m_contents.resize(0);
        m_ends.clear();
        m_take(batch);
    }

    void takeOldest()
    {
        DecodedBatch batch = m_running.front().get();
        m_running.pop_front();
        m_take(batch);
    }

    const CodePage &m_page;
    Take m_take;
    const int m_workers;
    QByteArray m_contents;
    std::vector<qsizetype> m_ends;
    std::deque<std::future<DecodedBatch>> m_running;
};

// A free name for a damaged Data.xml: Data.damaged.xml, else Data.damaged-2.xml, -3, ...
QString asideName()
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("Data.damaged.xml")
                                    : QStringLiteral("Data.damaged-%1.xml").arg(n);
        const QString path = filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

// A folder, a named pipe or a link to nothing where Data.xml belongs is moved aside as it is
// (never read or copied), so that the save can put the file in its place.
bool putAsideIfNoFile(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::lstat(name.constData(), &status) != 0 || S_ISREG(status.st_mode))
        return true;
    if (S_ISLNK(status.st_mode) && ::stat(name.constData(), &status) == 0
        && S_ISREG(status.st_mode))
        return true;
    if (::rename(name.constData(), QFile::encodeName(asideName()).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void noteLoad(DataFileReader::Outcome outcome, const DataFileReader &reader)
{
    Database &d = db();
    d.loadDamaged = outcome == DataFileReader::Outcome::Damaged
        || outcome == DataFileReader::Outcome::Unreadable
        || outcome == DataFileReader::Outcome::NotRegular;
    d.loadProblem.clear();
    if (outcome == DataFileReader::Outcome::Damaged) {
        d.loadProblem = QStringLiteral("Data.xml is damaged (%1): %2 entries read; it is kept "
                                       "as %3 at the next save")
                            .arg(reader.damage())
                            .arg(reader.elementsRead())
                            .arg(QFileInfo(asideName()).fileName());
    } else if (outcome == DataFileReader::Outcome::Unreadable) {
        d.loadProblem = QStringLiteral("Data.xml could not be read: %1").arg(reader.damage());
    } else if (outcome == DataFileReader::Outcome::NotRegular) {
        d.loadProblem = QStringLiteral("Data.xml is not a file (it is %1): no entries read; it "
                                       "is kept as %2 at the next save")
                            .arg(reader.damage(), QFileInfo(asideName()).fileName());
    }
}

void setEntryAt(int index, const TrainingEntry &entry)
{
    Database &d = db();
    if (!d.entries.textEquals(index, TrainingEntries::Message, entry.Message))
        d.folded.replace(index, entry.Message);
    d.entries.replace(index, entry);
}

// Hands freed heap pages back to the system (the C library keeps them otherwise).
void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

namespace modDatabase {

void setDataFolder(const QString &folder)
{
    db().folder = folder;
}

QString dataFolder()
{
    Database &d = db();
    if (d.folder.isEmpty())
        d.folder = defaultDataFolder();
    return d.folder;
}

QString defaultDataFolder(const QString &executableFolder)
{
    const QFileInfo info(executableFolder);
    if (info.isDir() && info.isWritable())
        return executableFolder;
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(perUser);
    return perUser;
}

const TrainingEntries &TrainingTable()
{
    return db().entries;
}

int EntryCount()
{
    return int(db().entries.size());
}

int CurrentIndex()
{
    return db().currentIndex;
}

bool setEntry(int index, const TrainingEntry &entry)
{
    if (index < 0 || index >= EntryCount())
        return false;
    // A build that ended gives its bytes back first, so that the change need not copy them.
    collectIndex();
    const quint64 generation = db().folded.generation();
    setEntryAt(index, entry);
    if (db().folded.generation() != generation)
        requestIndex();
    return true;
}

void clearTrainingTable()
{
    Database &d = db();
    d.entries.clear();
    d.folded.clear();
    d.currentIndex = 0;
    ++d.generation;
}

quint64 tableGeneration()
{
    return db().generation;
}

void LoadTrainingTable()
{
    Database &d = db();
    const QString path = filePath(QStringLiteral("Data.xml"));
    DataFileReader reader;
    DataFileReader::Outcome outcome;

    if (!d.entries.isEmpty()) {
        // Rare: a table that already holds entries need not be sorted, so insert one by one.
        outcome = reader.read(path, [](QByteArrayView content) {
            InsertSorted(kEntryPath, Ansi::toText(content.toByteArray()));
        });
        noteLoad(outcome, reader);
        requestIndex();
        return;
    }

    // The entries as they arrive, and their folded messages as SearchBuffer codes them; in the
    // C locale those bytes are the sort keys as well. The elements are decoded in batches on
    // worker threads while the file is read, and taken in the order they arrived.
    TrainingEntries entries;
    QByteArray folded;
    std::vector<qsizetype> starts { 0 };
    const CodePage &page = codePage();
    {
        ParallelDecode decode(page, [&](DecodedBatch &batch) {
            entries.takeAll(batch.entries);
            const qsizetype base = folded.size();
            folded += batch.folded;
            for (const qsizetype end : batch.ends)
                starts.push_back(base + end);
        });
        outcome = reader.read(path, [&](QByteArrayView content) { decode.add(content); });
        decode.finish();
    }
    noteLoad(outcome, reader);
    if (entries.isEmpty())
        return;

    std::vector<int> place;
    const QCollator &collator = messageCollator();
    if (collator.locale().language() == QLocale::C && page.foldsLikeCompare) {
        place = LoadOrder::placesOfKeys(folded, starts);
    } else {
        QStringList messages;
        messages.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i)
            messages.append(entries.text(i, TrainingEntries::Message));
        place = LoadOrder::places(messages, collator);
    }
    d.currentIndex = place.back();
    // The ordering's work arrays are gone; give their pages back before the folded messages
    // are copied, so that the load's peak stays near what the table keeps.
    releaseFreeMemory();

    // The folded messages in table order; where each begins is found again from the
    // separators once the arrival order's starts are gone.
    {
        std::vector<int> atPlace(place.size());
        for (int i = 0; i < int(place.size()); ++i)
            atPlace[size_t(place[size_t(i)])] = i;
        QByteArray ordered(folded.size(), Qt::Uninitialized);
        char *out = ordered.data();
        for (const int i : atPlace) {
            const qsizetype length = starts[size_t(i) + 1] - starts[size_t(i)];
            std::memcpy(out, folded.constData() + starts[size_t(i)], size_t(length));
            out += length;
        }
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
            orderedStarts.push_back(at - begin);
        }
        d.folded.assignFolded(std::move(ordered), std::move(orderedStarts));
    }

    // Put each arrival in its place by following the cycles of the permutation.
    for (int i = 0; i < int(place.size()); ++i) {
        while (place[size_t(i)] != i) {
            entries.swapEntries(i, place[size_t(i)]);
            std::swap(place[size_t(i)], place[size_t(place[size_t(i)])]);
        }
    }
    d.entries = std::move(entries);
    // The first lookups scan while the index is built.
    requestIndex();
}

void InsertSorted(const QString &XMLPath, const QString &XMLContent)
{
    if (XMLPath.compare(kEntryPath, Qt::CaseInsensitive) != 0)
        return;
    Database &d = db();
    d.entries.append(TrainingEntry());
    d.folded.append(QString());
    TrainingEntry entry = entryFromContent(XMLContent);
    if (d.entries.size() == 1)
        d.currentIndex = 0;
    else
        FindInsertPosition(entry.Message);
    if (d.currentIndex < d.entries.size() - 1)
        OpenSlot();
    setEntryAt(d.currentIndex, entry);
}

void FindInsertPosition(const QString &key)
{
    Database &d = db();
    const QCollator &collator = messageCollator();
    int lo = 0;
    int hi = int(d.entries.size()) - 2;
    if (hi < 0) {
        d.currentIndex = 0;
        return;
    }
    for (;;) {
        const int half = (hi - lo) / 2;
        const int mid = lo + half;
        const int r = collator.compare(key, d.entries.text(mid, TrainingEntries::Message));
        if (r < 0) {
            if (half == 0) {
                d.currentIndex = mid;
                return;
            }
            hi = mid;
        } else if (r > 0) {
            lo = mid + 1;
            if (lo > hi) {
                d.currentIndex = lo;
                return;
            }
        } else {
            d.currentIndex = mid;
            return;
        }
    }
}

void OpenSlot()
{
    Database &d = db();
    const int last = int(d.entries.size()) - 1;
    if (d.currentIndex < 0 || d.currentIndex >= last)
        return;
    d.entries.move(last, d.currentIndex);
    d.folded.remove(last);
    d.folded.insert(d.currentIndex, d.entries.text(d.currentIndex, TrainingEntries::Message));
}

void AppendEntry()
{
    collectIndex();
    Database &d = db();
    d.entries.append(TrainingEntry());
    d.folded.append(QString());
    d.currentIndex = int(d.entries.size()) - 1;
}

bool DeleteEntry(int index)
{
    Database &d = db();
    if (index < 0 || index >= d.entries.size())
        return false;
    collectIndex();
    const quint64 generation = d.folded.generation();
    d.entries.remove(index);
    d.folded.remove(index);
    d.currentIndex = std::min(index, int(d.entries.size()) - 1);
    if (d.folded.generation() != generation)
        requestIndex();
    return true;
}

QString FindResponse(const QString &searchText, const QString &fieldName)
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
    collectIndex();
    const Database &d = db();
    const int index = d.folded.find(searchText.toCaseFolded());
    return index < 0 ? QString() : d.entries.text(index, field);
}

void rebuildIndex()
{
    requestIndex();
}

void waitForIndex()
{
    requestIndex();
    db().builder.wait();
    collectIndex();
}

int indexedEntryCount()
{
    collectIndex();
    return db().folded.indexedCount();
}

qint64 indexMemoryBytes()
{
    collectIndex();
    const SearchIndex *index = db().folded.index();
    return index ? qint64(index->memoryBytes()) : 0;
}

bool SaveTrainingTable()
{
    // A dialog closes: the index catches up with its edits while the file is written.
    requestIndex();
    static const QLatin1String kParts[] = {
        QLatin1String("<Entry><Message>"),
        QLatin1String("</Message><Response1>"),
        QLatin1String("</Response1><Response2>"),
        QLatin1String("</Response2><Response3>"),
        QLatin1String("</Response3></Entry>\r\n"),
    };

    // The new file is written beside the old one and renamed over it only once it is complete
    // and the backup is made, so a complete Data.xml exists at every moment.
    QString &error = db().saveError;
    error.clear();
    const QString dataPath = filePath(QStringLiteral("Data.xml"));
    if (db().loadDamaged && !putAsideIfNoFile(dataPath, &error))
        return false;
    QSaveFile data(dataPath);
    // Unbuffered, so that a failed write reports the system's own reason (a full disk, ...).
    if (!data.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = data.errorString();
        return false;
    }
    // Written a piece at a time, so that a save of a large table needs little memory beside it.
    constexpr qsizetype PieceLength = 256 * 1024;
    QString text = QStringLiteral("<XML>\r\n");
    text.reserve(PieceLength + 4096);
    const auto writeText = [&] {
        const bool written = SaveFile::writeAll(data, Ansi::toBytes(text));
        text.resize(0);
        return written;
    };
    const TrainingEntries &table = TrainingTable();
    QString field;
    for (int i = 0; i < table.size(); ++i) {
        for (int f = 0; f < 4; ++f) {
            text += kParts[f];
            appendEscaped(text, table.textView(i, TrainingEntries::Field(f), field));
        }
        text += kParts[4];
        if (text.size() >= PieceLength && !writeText()) {
            error = data.errorString();
            return false;
        }
    }
    text += QLatin1String("</XML>\r\n");
    if (!writeText()) {
        error = data.errorString();
        return false;
    }
    if (QFileInfo::exists(dataPath)) {
        // The file the table was loaded from was damaged: it is kept under a name of its own,
        // and Data.bak keeps the last file that loaded whole.
        const QString kept = db().loadDamaged ? asideName() : filePath(QStringLiteral("Data.bak"));
        if (!SaveFile::copyWhole(dataPath, kept, &error))
            return false;
    }
    if (!data.commit()) {
        error = data.errorString();
        return false;
    }
    db().loadDamaged = false;
    return true;
}

QString lastLoadProblem()
{
    return db().loadProblem;
}

QString lastSaveError()
{
    return db().saveError;
}

UnansweredFile &unansweredFile()
{
    UnansweredFile &file = UnansweredFile::instance();
    // The path is made again only when the folder changes.
    Database &d = db();
    const QString folder = dataFolder();
    if (folder != d.unansweredFolder || file.path().isEmpty()) {
        d.unansweredFolder = folder;
        file.setPath(filePath(QStringLiteral("UnAns.dat")));
    }
    return file;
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
    QStringList lines;
    QFile file(filePath(QStringLiteral("UnAns.dat")));
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (lines.size() < maxLines && !file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        if (line.endsWith('\n'))
            line.chop(line.endsWith("\r\n") ? 2 : 1);
        lines.append(Ansi::toText(line));
    }
    return lines;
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
