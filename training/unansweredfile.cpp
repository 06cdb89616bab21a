/*
 * Keeps an append-only file of unanswered messages within its bounds. append applies the
 * per-sender daily bound, runs any rewrite that is due, checks the path, and opens the file for
 * appending. While the file has room, the line is written at once and recorded in m_fileLines as a
 * hash plus its sender. When the file is full, admit lets the line wait in m_waiting in place of
 * the heaviest sender's line, and rewrite later writes the whole file anew. m_holders and
 * m_weights are derived from m_fileLines and m_waiting, and rebuildHolders must follow any
 * wholesale change to those lists.
 */
#include "training/unansweredfile.h"

#include "core/ansi.h"
#include "core/localclock.h"
#include "core/savefile.h"
#include "core/textfunctions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FileName = QStringLiteral("UnAns.dat");

// The path in the local 8-bit file name encoding, for the POSIX calls that take a char path.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The whole file; false when it could not all be read (bytes then holds what could).
bool readWhole(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// The lines of bytes, each with its line end ("\r\n" or "\n"); text after the last line end
// counts as a line.
QList<QByteArrayView> splitLines(const QByteArray &bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    // For example, "a\r\nb" gives "a\r\n" and "b"; "\n" gives one line "\n"; empty bytes give no
    // lines.
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        lines.append(QByteArrayView(bytes).sliced(start, next - start));
        start = next;
    }
    return lines;
}

// The line without its line end.
QByteArrayView text(QByteArrayView line)
{
    // "a\r\n" and "a\n" both give "a"; a "\r" that is not followed by "\n" stays part of the text.
    if (line.endsWith('\n'))
        line.chop(line.endsWith("\r\n") ? 2 : 1);
    return line;
}

// Callers hash the text without its line end, so a line ended by "\n" and the same line ended by
// "\r\n" hash alike.
size_t lineHash(QByteArrayView line)
{
    return qHash(line);
}

} // namespace

UnansweredFile::UnansweredFile(QObject *parent)
    : QObject(parent)
{
    // Single-shot: rewriteWhenDue starts it again whenever it still has to wait.
    m_rewriteTimer.setSingleShot(true);
    connect(&m_rewriteTimer, &QTimer::timeout, this, &UnansweredFile::rewriteWhenDue);
}

UnansweredFile::~UnansweredFile()
{
    // Lines still waiting are written by close before the object goes.
    close();
}

void UnansweredFile::setPath(const QString &path)
{
    if (path == m_path)
        return;
    // Closed before m_path changes, so lines waiting for the former file are written to that file
    // and not to the new one.
    close();
    m_path = path;
    m_fileReported = false;
    m_replaceReported = false;
    m_failing = false;
    m_synced = false;
    m_fileLines.clear();
    m_replacedInFile = 0;
    m_waiting.clear();
    rebuildHolders();
}

QDate UnansweredFile::today() const
{
    return m_clock ? m_clock() : LocalClock::now().date();
}

qint64 UnansweredFile::ticks() const
{
    if (m_monotonicClock)
        return m_monotonicClock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void UnansweredFile::reportWriteFailure(const QString &reason)
{
    // Reported once; append and a successful rewrite clear m_failing after a write succeeds.
    if (m_failing)
        return;
    m_failing = true;
    Q_EMIT report(QStringLiteral("UnAns.dat: cannot write: %1").arg(reason));
}

void UnansweredFile::reportFull()
{
    // Every left-out message is counted, but the status line comes once until a rewrite finds room
    // or removeFirst clears the flag.
    ++m_leftOutByFile;
    if (m_fileReported)
        return;
    m_fileReported = true;
    Q_EMIT report(QStringLiteral("UnAns.dat holds %1 lines: further unanswered messages from "
                                 "senders with as many lines there as any are counted, not "
                                 "recorded, until it is trained")
                      .arg(FileLineLimit));
}

bool UnansweredFile::open()
{
    if (m_fd >= 0)
        return true;
    // O_APPEND puts each write at the current end of the file; 0666 is narrowed by the process
    // umask.
    const int fd
        = ::open(encoded(m_path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        // errno is saved first because close may change it.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        reportWriteFailure(qt_error_string(error));
        return false;
    }
    m_fd = fd;
    // Device and inode identify the open file, so followPath can tell when the path names another
    // file.
    m_openDevice = info.st_dev;
    m_openInode = info.st_ino;
    // Set here so the first path check comes at least PathCheckIntervalMs after opening.
    m_lastPathCheck = ticks();
    // The lines already there count against the file's bound (a device has none).
    learnFile(info, S_ISREG(info.st_mode));
    return true;
}

void UnansweredFile::learnFile(const struct stat &info, bool regular)
{
    // What is known of the lines' senders stays when the file is the one last written or read.
    const qint64 size = regular ? qint64(info.st_size) : 0;
    // Device, inode and size all match the file last learnt, so nothing is read. append adds each
    // written line's size to m_syncedSize, so reopening a file only this object appended to is not
    // re-read.
    if (m_synced && info.st_dev == m_syncedDevice && info.st_ino == m_syncedInode
        && size == m_syncedSize)
        return;
    QByteArray bytes;
    if (regular)
        readWhole(m_path, &bytes);
    sync(splitLines(bytes));
    m_synced = true;
    m_syncedDevice = info.st_dev;
    m_syncedInode = info.st_ino;
    m_syncedSize = size;
}

qint64 UnansweredFile::lineCount()
{
    if (m_fd < 0) {
        // Learnt from the file at the path once; open() keeps what is known while the file is
        // the same one.
        struct stat info = {};
        // A missing path or one that is not a regular file is learnt as a file with no lines.
        const bool regular
            = ::stat(encoded(m_path).constData(), &info) == 0 && S_ISREG(info.st_mode);
        if (!regular)
            info = {};
        learnFile(info, regular);
    }
    // For example, 20000 known lines with 3 of them replaced, plus 3 waiting lines, gives 20000.
    return m_fileLines.size() - m_replacedInFile + m_waiting.size();
}

void UnansweredFile::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void UnansweredFile::close()
{
    // Waiting or replaced lines exist only in memory, so they are written before the file closes.
    if (!m_waiting.isEmpty() || m_replacedInFile > 0)
        rewrite(0);
    m_rewriteTimer.stop();
    closeFile();
}

void UnansweredFile::followPath()
{
    if (m_fd < 0)
        return;
    const qint64 now = ticks();
    // The stat is throttled to once per PathCheckIntervalMs, measured on the monotonic clock.
    if (now - m_lastPathCheck < PathCheckIntervalMs)
        return;
    m_lastPathCheck = now;
    struct stat info = {};
    if (::stat(encoded(m_path).constData(), &info) == 0 && info.st_dev == m_openDevice
        && info.st_ino == m_openInode)
        return;
    // With the descriptor closed, the open() in append opens or creates whatever file is at the
    // path, and learnFile then reads it.
    closeFile();
    Q_EMIT report(QStringLiteral("UnAns.dat was removed or replaced while it was open: "
                                 "unanswered messages go to the file now at its path"));
}

bool UnansweredFile::agrees(const QList<QByteArrayView> &lines) const
{
    // The lines are compared in order by the hash of their text, with no sender involved.
    if (lines.size() != m_fileLines.size())
        return false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lineHash(text(lines.at(i))) != m_fileLines.at(i).hash)
            return false;
    }
    return true;
}

void UnansweredFile::learn(const QList<QByteArrayView> &lines)
{
    m_fileLines.clear();
    m_fileLines.reserve(lines.size());
    // Every line learnt from the file gets an empty sender, so it belongs to no one and can never
    // be replaced.
    for (const QByteArrayView line : lines)
        m_fileLines.append({ lineHash(text(line)), QString(), false });
    // The replaced marks referred to the former list, so none remain.
    m_replacedInFile = 0;
}

void UnansweredFile::admitWaitingAgain()
{
    QList<WaitingLine> waiting;
    waiting.swap(m_waiting);
    // The holders now count only file lines, so each waiting line is admitted again against the
    // file as it is now; any line that no longer fits is counted as left out.
    rebuildHolders();
    for (const WaitingLine &line : std::as_const(waiting)) {
        if (!admit(line.bytes, line.sender))
            ++m_leftOutByFile;
    }
}

void UnansweredFile::sync(const QList<QByteArrayView> &lines)
{
    if (agrees(lines))
        return;
    learn(lines);
    admitWaitingAgain();
}

void UnansweredFile::rebuildHolders()
{
    QHash<QString, Holder> former;
    former.swap(m_holders);
    m_weights.clear();
    const auto holderOf = [&](const QString &sender) -> Holder & {
        Holder &holder = m_holders[sender];
        // Order 0 marks a holder made by this rebuild, because m_nextOrder starts at 1. A sender
        // seen before keeps its order, so ties between senders break as before.
        if (holder.order == 0) {
            const auto it = former.constFind(sender);
            holder.order = it != former.cend() ? it->order : m_nextOrder++;
        }
        return holder;
    };
    for (qsizetype i = 0; i < m_fileLines.size(); ++i) {
        const FileLine &line = m_fileLines.at(i);
        // Replaced lines and lines with no sender neither count toward a holder nor can be taken.
        if (line.replaced || line.sender.isEmpty())
            continue;
        Holder &holder = holderOf(line.sender);
        ++holder.lines;
        holder.fileLines.append(i);
    }
    for (const WaitingLine &line : std::as_const(m_waiting))
        ++holderOf(line.sender).lines;
    // Each sender has its own order, so weights never collide. The map's last entry is the
    // heaviest sender: the most lines, and on equal lines the later first line.
    for (auto it = m_holders.cbegin(); it != m_holders.cend(); ++it)
        m_weights.emplace(Weight { it->lines, it->order }, it.key());
}

void UnansweredFile::addLines(const QString &sender, int count)
{
    auto it = m_holders.find(sender);
    if (it == m_holders.end()) {
        if (count <= 0)
            return;
        it = m_holders.insert(sender, Holder { 0, m_nextOrder++, {} });
    }
    // The key holds the line count, so the old key is removed before the count changes and the new
    // one is added after.
    if (it->lines > 0)
        m_weights.erase(Weight { it->lines, it->order });
    it->lines += count;
    if (it->lines > 0)
        m_weights.emplace(Weight { it->lines, it->order }, sender);
    else
        m_holders.erase(it);
}

bool UnansweredFile::isFull() const
{
    // The same count as lineCount, compared with FileLineLimit.
    return m_fileLines.size() - m_replacedInFile + m_waiting.size() >= FileLineLimit;
}

bool UnansweredFile::takeWaitingLineOf(const QString &sender)
{
    // Removes the oldest waiting line of the sender.
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).sender == sender) {
            m_waiting.removeAt(i);
            return true;
        }
    }
    return false;
}

bool UnansweredFile::admit(const QByteArray &bytes, const QString &sender)
{
    // A line with no sender has no weight and is never admitted, so when the file is full such
    // messages are left out.
    if (sender.isEmpty())
        return false;
    if (isFull()) {
        if (m_weights.empty())
            return false;
        // The sender's weight once the line is in: it must stay below the heaviest's.
        const auto holder = m_holders.constFind(sender);
        // A sender new to the file gets the next order, which is later than any other, so it loses
        // a tie. For example, if the heaviest is (5, 3), a sender holding 4 lines would weigh (5,
        // 7), which is not less, so its line is left out; a sender holding 3 would weigh (4, 7)
        // and gets in.
        const Weight after = holder != m_holders.cend()
            ? Weight { holder->lines + 1, holder->order }
            : Weight { 1, m_nextOrder };
        const auto heaviest = std::prev(m_weights.cend());
        if (!(after < heaviest->first))
            return false;
        QString loser = heaviest->second;
        Holder &victim = m_holders[loser];
        // The victim's oldest line still in the file is marked replaced, as long as another line
        // may wait; otherwise one of the victim's waiting lines is taken instead.
        if (!victim.fileLines.isEmpty() && m_waiting.size() < WaitingLimit) {
            FileLine &line = m_fileLines[victim.fileLines.takeFirst()];
            line.replaced = true;
            ++m_replacedInFile;
        } else if (!takeWaitingLineOf(loser)) {
            // As many lines wait as may: only the waiting line of a sender heavier than this
            // one makes room.
            Weight most { 0, 0 };
            for (const WaitingLine &line : std::as_const(m_waiting)) {
                const auto other = m_holders.constFind(line.sender);
                if (other != m_holders.cend() && most < Weight { other->lines, other->order }) {
                    most = { other->lines, other->order };
                    loser = line.sender;
                }
            }
            if (!(after < most))
                return false;
            takeWaitingLineOf(loser);
        }
        // One line leaves and one is added below, so a full file stays at the same line count.
        addLines(loser, -1);
    }
    m_waiting.append({ bytes, sender });
    addLines(sender, 1);
    return true;
}

void UnansweredFile::rewriteWhenDue()
{
    if (m_waiting.isEmpty() && m_replacedInFile == 0)
        return;
    // The first rewrite is due at once; after that, each is due RewriteIntervalMs after the last
    // attempt began. For example, a last attempt at 100000 ms checked at 130000 ms leaves 30000 ms
    // to wait.
    const qint64 wait = m_rewritten ? m_lastRewrite + RewriteIntervalMs - ticks() : 0;
    // The clock is looked at again once a second at most.
    if (wait > 0) {
        if (!m_rewriteTimer.isActive())
            m_rewriteTimer.start(int(qMin<qint64>(wait, PathCheckIntervalMs)));
        return;
    }
    // A failed rewrite is tried again after a full interval.
    if (!rewrite(0) && !m_rewriteTimer.isActive())
        m_rewriteTimer.start(RewriteIntervalMs);
}

bool UnansweredFile::rewrite(int dropFirst)
{
    // Closed first: the rewrite replaces the file, and the next line goes to the new one.
    closeFile();
    m_rewriteTimer.stop();
    m_rewritten = true;
    // The time is stamped before the outcome is known, so failed rewrites are spaced out as well.
    m_lastRewrite = ticks();
    const bool exists = QFileInfo::exists(m_path);
    QByteArray bytes;
    // An unreadable file leaves every list as it was; the file stays closed, and the next append
    // opens it again.
    if (exists && !readWhole(m_path, &bytes))
        return false;
    QList<QByteArrayView> lines = splitLines(bytes);

    // Put back when the file cannot be written.
    const QList<FileLine> formerLines = m_fileLines;
    const QList<WaitingLine> formerWaiting = m_waiting;
    const int formerReplaced = m_replacedInFile;
    const qint64 formerLeftOut = m_leftOutByFile;

    // When the file differs from what is known, its lines are learnt as no one's and the waiting
    // lines are admitted again, which can now leave some out.
    const bool agreed = agrees(lines);
    if (!agreed)
        learn(lines);
    // The count is clamped to the file: INT_MAX drops every line, and a negative count drops none.
    const qsizetype dropped = qMin<qsizetype>(qMax(0, dropFirst), lines.size());
    lines.remove(0, dropped);
    m_fileLines.remove(0, dropped);
    // Dropped lines may have been replaced ones, so the count is taken again.
    m_replacedInFile = int(std::count_if(m_fileLines.cbegin(), m_fileLines.cend(),
        [](const FileLine &line) { return line.replaced; }));
    if (agreed)
        rebuildHolders();
    else
        admitWaitingAgain();

    QByteArray out;
    out.reserve(bytes.size());
    QList<FileLine> written;
    written.reserve(m_fileLines.size() - m_replacedInFile + m_waiting.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const FileLine &line = m_fileLines.at(i);
        if (line.replaced)
            continue;
        // Kept as it was, but a line lacking its end gets one when lines follow.
        out += lines.at(i);
        // For example, a file "a\r\nb" with "c" waiting becomes "a\r\nb\r\nc\r\n".
        if (!lines.at(i).endsWith('\n') && !m_waiting.isEmpty())
            out += "\r\n";
        written.append({ line.hash, line.sender, false });
    }
    for (const WaitingLine &line : std::as_const(m_waiting)) {
        out += line.bytes;
        out += "\r\n";
        written.append({ lineHash(line.bytes), line.sender, false });
    }

    QString error;
    // When no lines are left, the file is deleted rather than written empty. A failed delete
    // returns false without a status line.
    const bool ok = out.isEmpty() ? !exists || QFile::remove(m_path)
                                  : SaveFile::writeWhole(m_path, out, &error);
    if (!ok) {
        m_fileLines = formerLines;
        m_waiting = formerWaiting;
        m_replacedInFile = formerReplaced;
        m_leftOutByFile = formerLeftOut;
        rebuildHolders();
        // The next open reads the file again.
        m_synced = false;
        if (!out.isEmpty())
            reportWriteFailure(error);
        return false;
    }
    m_failing = false;
    // The lines just written become the whole known file, with indices that match it.
    m_fileLines = written;
    m_replacedInFile = 0;
    m_waiting.clear();
    rebuildHolders();
    struct stat info = {};
    // After a delete, nothing counts as learnt, so the next open reads whatever is at the path.
    m_synced = !out.isEmpty() && ::stat(encoded(m_path).constData(), &info) == 0;
    m_syncedDevice = info.st_dev;
    m_syncedInode = info.st_ino;
    m_syncedSize = info.st_size;
    // The bounds are reported anew only once the rewrite has left room.
    if (!isFull()) {
        m_fileReported = false;
        m_replaceReported = false;
    }
    return true;
}

UnansweredFile::Result UnansweredFile::append(const QString &message, const QString &sender)
{
    const QDate day = today();
    if (day != m_day) {
        m_day = day;
        // The daily counts start again on a new date, so each sender's bound runs from local
        // midnight.
        m_linesToday.clear();
        m_senderReported = false;
    }
    // The daily count, the holders and the line records all use the case-folded name, so "Bob" and
    // "BOB" count as one sender.
    const QString senderKey = sender.toCaseFolded();
    if (!sender.isEmpty()) {
        const auto it = m_linesToday.constFind(senderKey);
        // m_linesToday grows only when a line is recorded, so messages left out do not use up the
        // sender's day.
        if (it != m_linesToday.cend() && *it >= SenderDailyLimit) {
            ++m_leftOutBySender;
            if (!m_senderReported) {
                m_senderReported = true;
                Q_EMIT report(QStringLiteral("UnAns.dat: %1 messages today from %2: more from "
                                             "one sender today are counted, not recorded")
                                  .arg(SenderDailyLimit)
                                  .arg(sender));
            }
            return SenderFull;
        }
    }
    // Lines that wait go before this one, once their minute is over.
    rewriteWhenDue();
    followPath();
    if (!open())
        return WriteFailed;

    QByteArray line = Ansi::toBytes(blankControls(message));
    // The cut is in bytes after the conversion, at LineLimit.
    line.truncate(LineLimit);
    if (isFull()) {
        // In a full file the line only waits; it reaches the disk at the next rewrite, which the
        // rewriteWhenDue below may run at once.
        if (!admit(line, senderKey)) {
            reportFull();
            return FileFull;
        }
        ++m_replacedLines;
        if (!m_replaceReported) {
            m_replaceReported = true;
            Q_EMIT report(QStringLiteral("UnAns.dat holds %1 lines: the message of a sender with "
                                         "few lines there takes the place of the oldest line of "
                                         "the sender with the most")
                              .arg(FileLineLimit));
        }
        ++m_linesToday[senderKey];
        rewriteWhenDue();
        return Recorded;
    }

    // The hash is taken before the line end is added, matching the hashes that agrees makes from
    // file lines.
    const size_t hash = lineHash(line);
    line += "\r\n";
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + done, size_t(line.size() - done));
        // An interrupted write is simply tried again; a short write goes round the loop for the
        // rest of the line.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 bytes is treated as a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            // A part of a line would merge with the next one: it goes again.
            struct stat info = {};
            if (done > 0 && ::fstat(m_fd, &info) == 0)
                [[maybe_unused]] const int cut = ::ftruncate(m_fd, info.st_size - done);
            reportWriteFailure(qt_error_string(error));
            return WriteFailed;
        }
        done += n;
    }
    m_failing = false;
    // The known file size keeps pace with the writes, so learnFile does not read the file again.
    if (m_synced)
        m_syncedSize += line.size();
    // A line without a sender is recorded with an empty key and belongs to no one.
    m_fileLines.append({ hash, senderKey, false });
    if (!sender.isEmpty()) {
        addLines(senderKey, 1);
        // The new line's index goes last in the holder's list, so a sender's lines are replaced
        // oldest first.
        m_holders[senderKey].fileLines.append(m_fileLines.size() - 1);
        ++m_linesToday[senderKey];
    }
    return Recorded;
}

QStringList UnansweredFile::readLines(int maxLines)
{
    QStringList lines;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // Reading stops after maxLines lines, and only a read error ends it early.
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

QStringList UnansweredFile::readLines()
{
    QStringList lines;
    if (!QFileInfo::exists(m_path))
        return lines;
    // What was read before a failure is still given.
    QByteArray bytes;
    readWhole(m_path, &bytes);
    for (const QByteArrayView line : splitLines(bytes))
        lines.append(Ansi::toText(text(line).toByteArray()));
    return lines;
}

bool UnansweredFile::remove()
{
    closeFile();
    m_fileReported = false;
    m_replaceReported = false;
    // Lines that wait for their place were never shown: they stay, as the file's only lines.
    if (!m_waiting.isEmpty())
        return rewrite(INT_MAX);
    m_rewriteTimer.stop();
    // With nothing waiting, what is known of the file is cleared before the file is deleted.
    m_fileLines.clear();
    m_replacedInFile = 0;
    rebuildHolders();
    return !QFileInfo::exists(m_path) || QFile::remove(m_path);
}

bool UnansweredFile::removeFirst(int count)
{
    // Even with nothing to remove, the next line opens the file at the path again.
    if (count <= 0 && m_waiting.isEmpty() && m_replacedInFile == 0) {
        closeFile();
        return true;
    }
    // No file and nothing waiting means nothing to rewrite; the file is only closed, so the next
    // append creates it.
    if (!QFileInfo::exists(m_path) && m_waiting.isEmpty()) {
        closeFile();
        return true;
    }
    m_fileReported = false;
    // rewrite drops the first count lines of the file as it reads it now, so lines appended since
    // the count was taken stay.
    return rewrite(count);
}
