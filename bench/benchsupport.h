#pragma once

// What the timing programs share: memory readings and the random training table they build.
#include "tests/support/ychtdoutput.h"
#include "training/modDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace Bench {

// Words of letters as often as in English text, for chat lines of a busy room.
inline QString randomText(QRandomGenerator &random, int minLength, int maxLength)
{
    static const char letters[] = "eeeeeeeeetttttttaaaaaaooooooiiiiiinnnnnnsssssshhhhhrrrrrdddd"
                                  "lllluuucccmmmwwffggyyppbbvk      ";
    QString text;
    const int length = minLength + int(random.bounded(maxLength - minLength + 1));
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(letters[random.bounded(int(sizeof letters) - 1)]);
    return text;
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Runs the event loop for a while.
inline void spin(int ms)
{
    waitFor([] { return false; }, ms);
}

// The options of a benchmark that sends the bot private messages, each program with its own
// defaults: --pms, --senders, --window, --entries and --hits.
struct PmOptions
{
    int pms = 100000;
    int senders = 4;
    int window = 1;
    int entries = 100000;
    int hitPercent = 50;

    // Adds the options, the values here their defaults.
    void addTo(QCommandLineParser &parser) const
    {
        const auto count = [](const char *name, const char *meaning, int value) {
            const QString fallback = QString::number(value);
            return QCommandLineOption(QLatin1String(name),
                QStringLiteral("%1 (default %2).").arg(QLatin1String(meaning), fallback),
                QStringLiteral("N"), fallback);
        };
        parser.addOptions({ count("pms", "Private messages the bot answers", pms),
            count("senders", "Clients sending in parallel", senders),
            count("window", "Messages each sender keeps in flight", window),
            count("entries", "Entries of the training table", entries) });
        parser.addOption(QCommandLineOption(QStringLiteral("hits"),
            QStringLiteral("Percentage of messages that a trained entry answers (default %1).")
                .arg(hitPercent),
            QStringLiteral("PERCENT"), QString::number(hitPercent)));
    }
    // Reads them once the parser has processed the command line: --pms as given, the other
    // counts at least 1, the percentage from 0 to 100.
    void readFrom(const QCommandLineParser &parser)
    {
        pms = parser.value(QStringLiteral("pms")).toInt();
        senders = std::max(1, parser.value(QStringLiteral("senders")).toInt());
        window = std::max(1, parser.value(QStringLiteral("window")).toInt());
        entries = std::max(1, parser.value(QStringLiteral("entries")).toInt());
        hitPercent = std::clamp(parser.value(QStringLiteral("hits")).toInt(), 0, 100);
    }
};

// The entry counts named on the command line, or `defaults` when none is; empty, after a line
// on standard error, when an argument is no positive count (--help among them).
inline QList<int> countsFrom(const QStringList &arguments, const QList<int> &defaults)
{
    QList<int> counts;
    for (const QString &argument : arguments) {
        bool ok = false;
        const int count = argument.toInt(&ok);
        if (!ok || count < 1) {
            std::fprintf(stderr, "%s: %s is no positive count of entries\n",
                qPrintable(QCoreApplication::applicationName()), qPrintable(argument));
            return {};
        }
        counts.append(count);
    }
    return counts.isEmpty() ? defaults : counts;
}

// Roughly the letter frequencies of English, so that searches meet realistic near misses;
// j, q, x and z are left out, so a word holding one of them is in no trained message.
inline constexpr char TableLetters[] = "eeeeeeeeetttttttaaaaaaooooooiiiiiinnnnnnsssssshhhhhrrrrrdddd"
                                       "lllluuucccmmmwwffggyyppbbvk";

// What a process uses, read from /proc: its memory, CPU time and open descriptors; zero where
// a figure cannot be read (the process has gone).
struct ProcessUsage
{
    double rssMiB = 0;
    double peakMiB = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    double cpuSeconds = 0; // user and system together
    int files = 0;
};

inline ProcessUsage processUsage(qint64 pid)
{
    ProcessUsage u;
    const QString folder = QStringLiteral("/proc/%1/").arg(pid);
    QFile status(folder + QStringLiteral("status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const double mib = line.mid(6).trimmed().split(' ').constFirst().toLongLong() / 1024.0;
            if (line.startsWith("VmRSS:"))
                u.rssMiB = mib;
            else if (line.startsWith("VmHWM:"))
                u.peakMiB = mib;
        }
    }
    QFile stat(folder + QStringLiteral("stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The fields after the command name, which may hold blanks, begin behind its ")".
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const double tick = double(::sysconf(_SC_CLK_TCK));
        if (fields.size() > 12) {
            u.userSeconds = double(fields.at(11).toLongLong()) / tick;
            u.systemSeconds = double(fields.at(12).toLongLong()) / tick;
            u.cpuSeconds = u.userSeconds + u.systemSeconds;
        }
    }
    u.files = int(QDir(folder + QStringLiteral("fd"))
                      .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                      .size());
    return u;
}

// Bytes the program holds on the heap now.
inline double heapBytes()
{
    return double(mallinfo2().uordblks);
}

// Resident memory now, with the heap's free pages handed back first so that memory freed
// earlier does not count.
inline double residentMiB()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong() / 1024.0;
    }
    return -1;
}

inline QString randomWord(QRandomGenerator &random, int minLength, int maxLength)
{
    QString word;
    const int length = minLength + random.bounded(maxLength - minLength + 1);
    for (int i = 0; i < length; ++i) {
        QChar c = QLatin1Char(TableLetters[random.bounded(int(sizeof TableLetters) - 1)]);
        word += random.bounded(8) == 0 ? c.toUpper() : c;
    }
    return word;
}

inline QString randomText(QRandomGenerator &random, const QStringList &words, int maxWords)
{
    QStringList picked;
    const int count = 1 + random.bounded(maxWords);
    for (int i = 0; i < count; ++i)
        picked << words.at(random.bounded(int(words.size())));
    return picked.join(QLatin1Char(' '));
}

// The searches of the reply engine's chain for a message of five words without a trained
// answer: the whole text twice, its first word, its first two and its last two words.
inline QStringList missedChainOf(const QStringList &words)
{
    const QString text = words.join(QLatin1Char(' '));
    return { text, text, words.at(0), words.mid(0, 2).join(QLatin1Char(' ')),
        words.mid(3, 2).join(QLatin1Char(' ')) };
}

// Replaces the training table with `count` random entries drawn from a vocabulary of 3,000
// words: a message of up to six words and one or two responses. Returns the vocabulary.
inline QStringList fillTrainingTable(QRandomGenerator &random, int count)
{
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << randomWord(random, 2, 7);
    modDatabase::clearTrainingTable();
    for (int i = 0; i < count; ++i) {
        modDatabase::AppendEntry();
        modDatabase::setEntry(modDatabase::CurrentIndex(),
            { randomText(random, words, 6), randomText(random, words, 8),
                random.bounded(2) ? randomText(random, words, 8) : QString(), QString() });
    }
    return words;
}

} // namespace Bench
