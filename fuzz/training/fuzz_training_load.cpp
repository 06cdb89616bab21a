// Feeds arbitrary bytes to the load as Data.xml. Besides crashes and hangs it checks that the
// table comes out sorted, that the quick tag search and field walk agree with a case-insensitive
// indexOf and parseXMLVal, and that lookups find what a plain scan finds.
#include "core/ansi.h"
#include "training/modDatabase.h"
#include "training/modXML.h"

#include <QCollator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        qWarning("fuzz_training_load: %s", what);
        std::abort();
    }
}

QString firstSearch(const QString &text)
{
    // A piece of the input itself, so that lookups hit as well as miss.
    const qsizetype at = text.size() / 3;
    return text.mid(at, 1 + text.size() % 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static bool ready = (modDatabase::setDataFolder(dir.path()), true);
    (void)ready;

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(dir.filePath(QStringLiteral("Data.xml")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    modDatabase::clearTrainingTable();
    modDatabase::LoadTrainingTable();

    const auto &table = modDatabase::TrainingTable();
    check(modDatabase::EntryCount() == table.size(), "EntryCount differs from the table");
    check(table.isEmpty()
            || (modDatabase::CurrentIndex() >= 0 && modDatabase::CurrentIndex() < table.size()),
        "CurrentIndex outside the table");
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 1; i < table.size(); ++i)
        check(collator.compare(table[i - 1].Message, table[i].Message) <= 0, "table out of order");

    const QString text = Ansi::toText(bytes);
    for (const QString &name : { QStringLiteral("entry"), firstSearch(text) }) {
        for (const bool closing : { false, true }) {
            const QString tag
                = (closing ? QStringLiteral("</") : QStringLiteral("<")) + name + QLatin1Char('>');
            check(modXML::indexOfTag(text, name, closing)
                    == text.indexOf(tag, 0, Qt::CaseInsensitive),
                "indexOfTag differs from indexOf");
        }
    }

    // Once while the index may still be built, once with it.
    for (const bool indexed : { false, true }) {
        if (indexed)
            modDatabase::waitForIndex();
        for (const QString &search : { firstSearch(text), QString(), QStringLiteral("a") }) {
            qsizetype expected = -1;
            for (qsizetype i = 0; i < table.size() && expected < 0; ++i) {
                if (search.isEmpty()
                        ? !table[i].Message.isEmpty()
                        : table[i].Message.toCaseFolded().contains(search.toCaseFolded()))
                    expected = i;
            }
            const QString found = modDatabase::FindResponse(search, QStringLiteral("Response1"));
            check(found == (expected < 0 ? QString() : table[expected].Response1),
                "FindResponse differs from a plain scan");
        }
    }

    // One element's fields, taken in one walk, as parseXMLVal takes them (without entities,
    // which the load decodes).
    if (!text.contains(QLatin1Char('&'))) {
        modDatabase::clearTrainingTable();
        modDatabase::InsertSorted(QStringLiteral("xml\\entry"), text);
        const modDatabase::TrainingEntry &e = modDatabase::TrainingTable().at(0);
        check(e.Message == modXML::parseXMLVal(text, QStringLiteral("Message"))
                && e.Response1 == modXML::parseXMLVal(text, QStringLiteral("Response1"))
                && e.Response2 == modXML::parseXMLVal(text, QStringLiteral("Response2"))
                && e.Response3 == modXML::parseXMLVal(text, QStringLiteral("Response3")),
            "fields differ from parseXMLVal");
    }

    modDatabase::SaveTrainingTable();
    return 0;
}
