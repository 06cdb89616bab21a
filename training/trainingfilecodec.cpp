#include "training/trainingfilecodec.h"

#include "core/ansi.h"
#include "core/savefile.h"
#include "training/datafilereader.h"
#include "training/datafolder.h"
#include "training/entrytable.h"
#include "training/searchbuffer.h"
#include "training/sortedinsertion.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <vector>

#include <sys/stat.h>

namespace {

using modDatabase::TrainingEntry;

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

// A free name for a damaged Data.xml in folder: Data.damaged.xml, else Data.damaged-2.xml, -3, ...
QString asideName(const QString &folder)
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("Data.damaged.xml")
                                    : QStringLiteral("Data.damaged-%1.xml").arg(n);
        const QString path = DataFolder::filePath(folder, name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

// A folder, a named pipe or a link to nothing where Data.xml belongs is moved aside as it is
// (never read or copied), so that the save can put the file in its place.
bool putAsideIfNoFile(const QString &path, const QString &aside, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::lstat(name.constData(), &status) != 0 || S_ISREG(status.st_mode))
        return true;
    if (S_ISLNK(status.st_mode) && ::stat(name.constData(), &status) == 0
        && S_ISREG(status.st_mode))
        return true;
    if (::rename(name.constData(), QFile::encodeName(aside).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

const QLatin1String TrainingFileCodec::EntryPath("xml\\entry");

TrainingEntry TrainingFileCodec::entryFromElement(QStringView content)
{
    QString fields[4];
    fieldsOf(fields, content.utf16(), content.size(), [](char16_t c) { return c; });
    return { fields[0], fields[1], fields[2], fields[3] };
}

void TrainingFileCodec::noteLoad(
    const QString &folder, int outcome, const DataFileReader &reader)
{
    m_loadDamaged = outcome == int(DataFileReader::Outcome::Damaged)
        || outcome == int(DataFileReader::Outcome::Unreadable)
        || outcome == int(DataFileReader::Outcome::NotRegular);
    m_loadProblem.clear();
    if (outcome == int(DataFileReader::Outcome::Damaged)) {
        m_loadProblem = QStringLiteral("Data.xml is damaged (%1): %2 entries read; it is kept "
                                       "as %3 at the next save")
                            .arg(reader.damage())
                            .arg(reader.elementsRead())
                            .arg(QFileInfo(asideName(folder)).fileName());
    } else if (outcome == int(DataFileReader::Outcome::Unreadable)) {
        m_loadProblem = QStringLiteral("Data.xml could not be read: %1").arg(reader.damage());
    } else if (outcome == int(DataFileReader::Outcome::NotRegular)) {
        m_loadProblem = QStringLiteral("Data.xml is not a file (it is %1): no entries read; it "
                                       "is kept as %2 at the next save")
                            .arg(reader.damage(), QFileInfo(asideName(folder)).fileName());
    }
}

void TrainingFileCodec::load(const QString &folder, EntryTable &table)
{
    const QString path = DataFolder::filePath(folder, QStringLiteral("Data.xml"));
    DataFileReader reader;
    DataFileReader::Outcome outcome;

    if (table.count() > 0) {
        // Rare: a table that already holds entries need not be sorted, so insert one by one.
        outcome = reader.read(path, [&table](QByteArrayView content) {
            SortedInsertion::insertSorted(table, EntryPath, Ansi::toText(content.toByteArray()));
        });
        noteLoad(folder, int(outcome), reader);
        table.rebuildIndex();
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
    noteLoad(folder, int(outcome), reader);
    table.takeLoaded(
        std::move(entries), std::move(folded), std::move(starts), page.foldsLikeCompare);
}

bool TrainingFileCodec::save(const QString &folder, const EntryTable &table)
{
    static const QLatin1String kParts[] = {
        QLatin1String("<Entry><Message>"),
        QLatin1String("</Message><Response1>"),
        QLatin1String("</Response1><Response2>"),
        QLatin1String("</Response2><Response3>"),
        QLatin1String("</Response3></Entry>\r\n"),
    };

    // The new file is written beside the old one and renamed over it only once it is complete
    // and the backup is made, so a complete Data.xml exists at every moment.
    QString &error = m_saveError;
    error.clear();
    const QString dataPath = DataFolder::filePath(folder, QStringLiteral("Data.xml"));
    if (m_loadDamaged && !putAsideIfNoFile(dataPath, asideName(folder), &error))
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
    const TrainingEntries &entries = table.entries();
    QString field;
    for (int i = 0; i < entries.size(); ++i) {
        for (int f = 0; f < 4; ++f) {
            text += kParts[f];
            appendEscaped(text, entries.textView(i, TrainingEntries::Field(f), field));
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
        const QString kept = m_loadDamaged
            ? asideName(folder)
            : DataFolder::filePath(folder, QStringLiteral("Data.bak"));
        if (!SaveFile::copyWhole(dataPath, kept, &error))
            return false;
    }
    if (!data.commit()) {
        error = data.errorString();
        return false;
    }
    m_loadDamaged = false;
    return true;
}
