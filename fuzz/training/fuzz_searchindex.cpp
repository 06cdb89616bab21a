// Arbitrary messages and keys through the lookup index and the plain scan, which must agree:
// the input's lines up to the first empty line are the messages, the rest are keys, and a
// key beginning with '+', '-' or '=' appends, removes or replaces a message instead.
#include "core/ansi.h"
#include "training/searchbuffer.h"
#include "training/searchindex.h"

#include <QList>

#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        qWarning("fuzz_searchindex: %s", what);
        std::abort();
    }
}

void reindex(SearchBuffer &buffer)
{
    const SearchBuffer::Snapshot snapshot = buffer.snapshot();
    // Gives back the index it replaces, if any.
    buffer.install(SearchIndex::build(snapshot.bytes, snapshot.length), snapshot.count,
        snapshot.generation);
    check(buffer.indexedCount() == buffer.count(), "a fresh index was refused");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text
        = Ansi::toText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    SearchBuffer buffer;
    qsizetype at = 0;
    QStringList messages;
    for (; at < lines.size() && !lines.at(at).isEmpty(); ++at)
        messages << lines.at(at).toString();
    buffer.assign(messages);
    reindex(buffer);

    for (++at; at < lines.size(); ++at) {
        const QString line = lines.at(at).toString();
        const int count = buffer.count();
        const int place = count ? int(line.size()) % count : 0;
        if (line.startsWith(QLatin1Char('+'))) {
            buffer.append(line.mid(1));
        } else if (line.startsWith(QLatin1Char('-')) && count) {
            buffer.remove(place);
        } else if (line.startsWith(QLatin1Char('=')) && count) {
            buffer.replace(place, line.mid(1));
        } else if (line == QLatin1String("!")) {
            reindex(buffer);
        } else {
            const QString key = line.toCaseFolded();
            check(buffer.find(key) == buffer.findByScan(key), "index and scan differ");
            check(buffer.find(key.left(2)) == buffer.findByScan(key.left(2)),
                "index and scan differ on a short key");
        }
    }
    return 0;
}
