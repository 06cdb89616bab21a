/*
 * Turns the chat log's text into stamped lines and appends them, through a POSIX descriptor and an
 * OutputBuffer, to one file per day. Data flows follow, addText, ChatLines::add, writeLine,
 * openFor, the buffer, flush, followPath, writeOut. openFor must succeed before a line is
 * buffered, because it hands the descriptor to the buffer. The descriptor, the file's date,
 * m_dayBytes, the left-out counters and m_failing are shared by the open, write and close paths.
 * close first writes the unfinished line and then closes the file.
 */
#include "bot/transcript.h"

#include "bot/chatlog.h"
#include "core/localclock.h"
#include "settings/modsettings.h"
#include "settings/schema.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Chat lines end in CR LF; the file ends each line with '\n' only.
const QString LineBreak = QStringLiteral("\r\n");
constexpr qint64 MiB = 1024 * 1024;

// A setting that is a whole number from 0 up, or the default.
int countSetting(const QString &key, int defaultValue)
{
    bool ok = false;
    const int value = modSettings::ReadSetting(QString::fromLatin1(modSettings::SectionGeneral), key)
                          .trimmed()
                          .toInt(&ok);
    // " 12 " gives 12. "-3" or "abc" give the default.
    return ok && value >= 0 ? value : defaultValue;
}

} // namespace

QStringList ChatLines::add(const QString &text)
{
    // The search runs over everything pending, so a break split across pieces is still found.
    // "a\r\nb" returns ["a"] and keeps "b"; a following "c\r\n" then returns ["bc"].
    m_pending += text;
    QStringList lines;
    qsizetype start = 0;
    qsizetype end;
    while ((end = m_pending.indexOf(LineBreak, start)) >= 0) {
        lines.append(m_pending.mid(start, end - start));
        start = end + LineBreak.size();
    }
    // The consumed prefix is removed once, after all complete lines are taken.
    m_pending.remove(0, start);
    return lines;
}

QString ChatLines::takePending()
{
    QString pending;
    pending.swap(m_pending);
    return pending;
}

QString plainLine(const QString &line)
{
    return ChatLog::oneLine(line);
}

const QString Transcript::SettingKey = modSettings::name(modSettings::Key::Transcript);
const QString Transcript::MaxMiBKey = modSettings::name(modSettings::Key::TranscriptMaxMiB);
const QString Transcript::KeepDaysKey = modSettings::name(modSettings::Key::TranscriptKeepDays);

Transcript::Transcript(const QString &folder, Clock clock, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_clock(std::move(clock))
    , m_buffer(BufferSize)
{
    // Single-shot. The first line after a flush starts it and later lines leave it running, so a
    // buffered line waits at most LatestFlushMs.
    m_latest.setSingleShot(true);
    m_latest.setInterval(LatestFlushMs);
    connect(&m_latest, &QTimer::timeout, this, &Transcript::flush);
    // When whenIdle returns false, writeLine flushes after every line instead of relying on the
    // timer.
    m_idleFlush = whenIdle(this, [this] {
        if (!m_buffer.isEmpty())
            flush();
    });
}

Transcript::~Transcript()
{
    // Closing here writes the unfinished line and the buffer before the object goes away.
    close();
}

bool Transcript::enabledInSettings()
{
    return modSettings::value<bool>(modSettings::Key::Transcript);
}

Transcript::Settings Transcript::settingsFromStore()
{
    Settings settings;
    settings.enabled = enabledInSettings();
    settings.maxMiB = countSetting(MaxMiBKey, DefaultMaxMiB);
    settings.keepDays = countSetting(KeepDaysKey, DefaultKeepDays);
    return settings;
}

void Transcript::apply(const Settings &settings)
{
    // Widened to qint64 before multiplying, so a bound of 4096 MiB does not overflow an int.
    setDailyLimit(qint64(settings.maxMiB) * MiB);
    setKeepDays(settings.keepDays);
}

QString Transcript::fileNameFor(const QDate &date)
{
    // The date always sits at characters 11 to 20 of the name, which removeOldFiles depends on.
    return QStringLiteral("transcript-") + date.toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".txt");
}

void Transcript::follow(ChatLog *log)
{
    // Only the piece's text is taken.
    connect(log, &ChatLog::appended, this, [this](const ChatPiece &piece) { addText(piece.text); });
}

void Transcript::addText(const QString &text)
{
    const QStringList lines = m_lines.add(text);
    for (const QString &line : lines)
        writeLine(line);
}

QString Transcript::filePath() const
{
    // Follows the clock, so around midnight it can name a different file from the one open in
    // m_fileName.
    return m_folder + QLatin1Char('/') + fileNameFor(now().date());
}

QDateTime Transcript::now() const
{
    return m_clock ? m_clock() : LocalClock::now();
}

void Transcript::writeLine(const QString &line)
{
    const QString text = plainLine(line);
    // A line that is blank once cleaned is dropped before any file is opened or any bytes are
    // counted.
    if (text.trimmed().isEmpty())
        return;
    // The date and the time come from one stamp, so a line near midnight goes into the file of the
    // date it is stamped with.
    const QDateTime stamp = now();
    const QDate date = stamp.date();
    if (!openFor(date))
        return;

    QByteArray bytes;
    bytes.reserve(text.size() + 24);
    LocalClock::appendDateTime(bytes, date, stamp.time());
    bytes += text.toUtf8();
    bytes += '\n';
    // The check counts the stamp and the newline too. With 10 bytes left under the bound, a
    // 30-byte line is counted as left out. m_dayBytes starts from the file's size, so a reopened
    // file keeps its bound. Only the first left-out line of a day emits limitReached.
    if (m_dailyLimit > 0 && m_dayBytes + bytes.size() > m_dailyLimit) {
        if (m_leftOutLines == 0)
            Q_EMIT limitReached(QStringLiteral("Transcript: the day's %1 MiB are written: further "
                                               "lines today are counted, not written")
                                    .arg(m_dailyLimit / MiB));
        ++m_leftOutLines;
        m_leftOutBytes += bytes.size();
        return;
    }
    // Counted before buffering. A failed write later takes back the bytes that did not reach the
    // file.
    m_dayBytes += bytes.size();
    // When the buffer is full it is flushed and the append is tried again. A line larger than the
    // whole buffer is written directly. If the flush left no open descriptor, the line is not
    // written.
    if (!m_buffer.append(bytes.constData(), bytes.size())) {
        flush();
        if (m_fd < 0 || !m_buffer.append(bytes.constData(), bytes.size())) {
            // Longer than the whole buffer.
            if (m_fd >= 0)
                writeOut(bytes.constData(), bytes.size());
            return;
        }
    }
    // Without an idle flush every line goes out at once; otherwise the timer caps how long it
    // waits.
    if (!m_idleFlush)
        flush();
    else if (!m_latest.isActive())
        m_latest.start();
}

void Transcript::flush()
{
    if (m_buffer.isEmpty())
        return;
    // The path is checked first, so the lines go to the file the path names now.
    followPath();
    if (m_fd >= 0)
        writeOut(m_buffer.data(), m_buffer.size());
    // Cleared even when nothing could be written; those lines are lost and were reported through
    // fail.
    m_buffer.clear();
}

void Transcript::close()
{
    const QString pending = m_lines.takePending();
    if (!pending.isEmpty())
        writeLine(pending);
    closeFile();
}

void Transcript::closeFile()
{
    // Flushing first puts the left-out summary after the last written line.
    flush();
    if (m_fd < 0)
        return;
    // The summary is written directly and is not counted against the bound.
    if (m_leftOutLines > 0)
        writeLeftOutLine(now());
    m_leftOutLines = 0;
    m_leftOutBytes = 0;
    // The buffer is detached before the descriptor is closed, so it never holds a closed
    // descriptor.
    m_buffer.setDescriptor(-1);
    ::close(m_fd);
    m_fd = -1;
}

void Transcript::writeLeftOutLine(const QDateTime &stamp)
{
    QByteArray bytes;
    LocalClock::appendDateTime(bytes, stamp.date(), stamp.time());
    // 1500 lines of 1572864 bytes under a 64 MiB bound read "1500 lines (1.5 MiB) left out after
    // the day's 64 MiB".
    bytes += QStringLiteral("Transcript: %1 lines (%2 MiB) left out after the day's %3 MiB\n")
                 .arg(m_leftOutLines)
                 .arg(double(m_leftOutBytes) / MiB, 0, 'f', 1)
                 .arg(m_dailyLimit / MiB)
                 .toUtf8();
    writeOut(bytes.constData(), bytes.size());
}

bool Transcript::openFor(const QDate &date)
{
    if (m_fd >= 0 && m_fileDate == date)
        return true;
    // On a new day closeFile writes the former day's summary into the former file before the
    // counters are reset below.
    if (m_fd >= 0)
        closeFile();
    if (m_fileDate != date) {
        // What the former day's bound left out could not be told in its file.
        m_leftOutLines = 0;
        m_leftOutBytes = 0;
    }
    // A folder that cannot be made shows up as the open's error.
    QDir().mkpath(m_folder);
    m_fileName = m_folder + QLatin1Char('/') + fileNameFor(date);
    // O_APPEND puts each write at the end of the file even if something else appends to it. The
    // 0666 mode is still reduced by the umask.
    const int fd = ::open(QFile::encodeName(m_fileName).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    struct stat info = {};
    // fstat supplies the size that seeds the bound and the device and inode that followPath
    // compares against.
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        // errno is saved before close can change it.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        fail(qt_error_string(error));
        return false;
    }
    // Old files are pruned only when a day's file is first opened, including the first open after
    // start, not when the same day's file is reopened.
    if (m_fileDate != date)
        removeOldFiles(date);
    m_fd = fd;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_lastPathCheck = now().toMSecsSinceEpoch();
    m_fileDate = date;
    m_dayBytes = info.st_size;
    m_buffer.setDescriptor(fd);
    return true;
}

void Transcript::followPath()
{
    if (m_fd < 0)
        return;
    const qint64 ms = now().toMSecsSinceEpoch();
    // A clock put back counts as time gone by.
    if (ms >= m_lastPathCheck && ms - m_lastPathCheck < PathCheckIntervalMs)
        return;
    m_lastPathCheck = ms;
    struct stat info = {};
    // The same device and inode mean the path still names the open file.
    if (::stat(QFile::encodeName(m_fileName).constData(), &info) == 0 && info.st_dev == m_device
        && info.st_ino == m_inode)
        return;
    // The bound counts what the file at the path holds, and the lines that wait for it.
    m_buffer.setDescriptor(-1);
    ::close(m_fd);
    m_fd = -1;
    // Reopening the same date keeps the left-out counters and skips pruning. m_dayBytes is set to
    // the new file's size, and the bytes still buffered are added back because they were already
    // counted.
    if (openFor(m_fileDate))
        m_dayBytes += m_buffer.size();
}

bool Transcript::writeOut(const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        // A write interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes no bytes is reported as a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            // No part of a line stays: back to the end of the last whole line written.
            qsizetype whole = done;
            // If data is "a\nbc\nde" and 6 bytes were written, whole becomes 5 and the file is cut
            // back by the 1 byte of "d".
            while (whole > 0 && data[whole - 1] != '\n')
                --whole;
            struct stat info = {};
            if (whole < done && ::fstat(m_fd, &info) == 0)
                [[maybe_unused]] const int cut = ::ftruncate(m_fd, info.st_size - (done - whole));
            // Everything after the last whole line leaves the day's count, including what was
            // never written.
            m_dayBytes -= size - whole;
            fail(qt_error_string(error));
            // Opened afresh for the next line, which may find room again.
            m_buffer.setDescriptor(-1);
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        done += n;
    }
    // A successful write resets m_failing, so the next failure is reported again.
    m_failing = false;
    return true;
}

void Transcript::removeOldFiles(const QDate &today)
{
    // 0 keeps every file.
    if (m_keepDays <= 0)
        return;
    // With 30 days kept, a file dated 31 days before today is removed and one dated 30 days before
    // is kept.
    const QDate oldestKept = today.addDays(-m_keepDays);
    QDir folder(m_folder);
    const QStringList names
        = folder.entryList({ QStringLiteral("transcript-*.txt") }, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QDate date = QDate::fromString(name.mid(11, 10), QStringLiteral("yyyy-MM-dd"));
        // The name must be exactly the one fileNameFor gives, so files with other text around the
        // date are never removed.
        if (date.isValid() && name == fileNameFor(date) && date < oldestKept)
            folder.remove(name);
    }
}

void Transcript::fail(const QString &reason)
{
    // Only the first failure of a run is reported, until a write succeeds.
    if (m_failing)
        return;
    m_failing = true;
    Q_EMIT writeFailed(QStringLiteral("Transcript: cannot write %1: %2")
                           .arg(QDir::toNativeSeparators(m_fileName), reason));
}
