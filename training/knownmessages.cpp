/*
 * Collects every distinct message text the bot has been or may be asked, from the training table,
 * recent transcripts and UnAns.dat, tagging each with the sources it came from. add is the one
 * entry point: it merges duplicates by exact text and, for a new text, makes the lookup chain's
 * keys and their case-folded forms once. Transcript lines are filtered by comparing bytes before
 * any decoding, and only lines in the private-message form yield a text.
 */
#include "training/knownmessages.h"

#include "training/trainingentries.h"
#include "training/trainingstore.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

// The transcript's lines: "YYYY-MM-DD HH:MM:SS " and the chat log's line, a private message's
// being "PM From USER : TEXT" (the text as the bot looked it up).
constexpr qsizetype StampLength = 20;
const char PmFrom[] = "PM From ";
// The terminating null is not counted.
constexpr qsizetype PmFromLength = sizeof(PmFrom) - 1;

QString transcriptFileName(const QDate &date)
{
    return QStringLiteral("transcript-") + date.toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".txt");
}

} // namespace

KnownMessages KnownMessages::gather(TrainingStore &store, const QDate &today)
{
    KnownMessages known;
    known.addTrained(store.entries());
    known.addTranscripts(store.folder(), today);
    // Trained messages come first, so a text seen again later only gains the source bit.
    known.addUnanswered(store.unanswered().readLines());
    return known;
}

void KnownMessages::add(const QString &text, Source source)
{
    const auto found = m_byText.constFind(text);
    if (found != m_byText.constEnd()) {
        // Source values are distinct bits, so OR-ing keeps every source the text came from.
        m_messages[*found].sources |= source;
        return;
    }
    Message message;
    message.text = text;
    message.sources = source;
    message.keys = LookupChain::keysOf(text);
    for (int k = 0; k < LookupChain::Keys::Count; ++k)
        message.folded[k] = message.keys[k].toCaseFolded();
    // The list's size before the append is the index the new message will have.
    m_byText.insert(text, int(m_messages.size()));
    m_messages.append(std::move(message));
}

void KnownMessages::addTrained(const TrainingEntries &entries)
{
    // An entry without a message (one just added) is no message anyone sends.
    for (int i = 0; i < entries.size(); ++i) {
        const QString text
            = LookupChain::cleanPrivateMessage(entries.text(i, TrainingEntries::Message));
        // Cleaning can leave an empty text, which is skipped.
        if (!text.isEmpty())
            add(text, Trained);
    }
}

bool KnownMessages::privateMessageOf(QStringView line, QString *text)
{
    if (line.size() < StampLength + PmFromLength
        || line.mid(StampLength, PmFromLength) != QLatin1String(PmFrom))
        return false;
    // The separator is searched only after the prefix, and the text starts three characters past
    // it, the length of " : ".
    const qsizetype separator = line.indexOf(QLatin1String(" : "), StampLength + PmFromLength);
    if (separator < 0)
        return false;
    *text = line.mid(separator + 3).toString();
    return true;
}

void KnownMessages::addTranscripts(const QString &folder, const QDate &today, int days)
{
    // Oldest day first: with seven days, from six days back through today. A day without a
    // transcript is skipped.
    for (int back = days - 1; back >= 0; --back) {
        QFile file(QDir(folder).filePath(transcriptFileName(today.addDays(-back))));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const char *at = bytes.constData();
        const char *end = at + bytes.size();
        while (at < end) {
            const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
            if (!lineEnd)
                lineEnd = end;
            // Only lines of private messages are decoded.
            if (lineEnd - at >= StampLength + PmFromLength
                && std::memcmp(at + StampLength, PmFrom, size_t(PmFromLength)) == 0) {
                QString text;
                if (privateMessageOf(QString::fromUtf8(at, lineEnd - at), &text))
                    add(text, PrivateMessage);
            }
            // Past the last line this steps beyond end, which ends the loop.
            at = lineEnd + 1;
        }
    }
}

void KnownMessages::addUnanswered(const QStringList &lines)
{
    for (const QString &line : lines)
        add(line, Unanswered);
}
