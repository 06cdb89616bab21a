#include "training/unansweredfile.h"

#include "core/ansi.h"
#include "core/localclock.h"
#include "core/savefile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FileName = QStringLiteral("UnAns.dat");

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

} // namespace

UnansweredFile::UnansweredFile(QObject *parent)
    : QObject(parent)
{ }

UnansweredFile::~UnansweredFile()
{
    close();
}

void UnansweredFile::setPath(const QString &path)
{
    if (path == m_path)
        return;
    close();
    m_path = path;
    m_counted = false;
    m_fileReported = false;
    m_failing = false;
}

QDate UnansweredFile::today() const
{
    return m_clock ? m_clock() : LocalClock::now().date();
}

bool UnansweredFile::open()
{
    if (m_fd >= 0)
        return true;
    const int fd = ::open(encoded(m_path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
        0666);
    if (fd < 0) {
        if (!m_failing) {
            m_failing = true;
            Q_EMIT report(
                QStringLiteral("UnAns.dat: cannot write: %1").arg(qt_error_string(errno)));
        }
        return false;
    }
    m_fd = fd;
    // The lines already there count against the file's bound (a device has none).
    m_lines = 0;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        m_lines = countLines();
    m_counted = true;
    return true;
}

qint64 UnansweredFile::countLines() const
{
    qint64 lines = 0;
    QFile file(m_path);
    if (!QFileInfo(m_path).isFile() || !file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray chunk;
    while (!(chunk = file.read(1024 * 1024)).isEmpty())
        lines += chunk.count('\n');
    return lines;
}

qint64 UnansweredFile::lineCount()
{
    if (m_fd < 0 && !m_counted) {
        m_lines = countLines();
        m_counted = true;
    }
    return m_lines;
}

void UnansweredFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

UnansweredFile::Result UnansweredFile::append(const QString &message, const QString &sender)
{
    const QDate day = today();
    if (day != m_day) {
        m_day = day;
        m_linesToday.clear();
        m_senderReported = false;
    }
    const QString senderKey = sender.toCaseFolded();
    if (!sender.isEmpty()) {
        const auto it = m_linesToday.constFind(senderKey);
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
    if (!open())
        return WriteFailed;
    if (m_lines >= FileLineLimit) {
        ++m_leftOutByFile;
        if (!m_fileReported) {
            m_fileReported = true;
            Q_EMIT report(QStringLiteral("UnAns.dat holds %1 lines: further unanswered messages "
                                         "are counted, not recorded, until it is trained")
                              .arg(FileLineLimit));
        }
        return FileFull;
    }

    QByteArray line = Ansi::toBytes(message);
    line.truncate(LineLimit);
    line += "\r\n";
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // A part of a line would merge with the next one: it goes again.
            struct stat info = {};
            if (done > 0 && ::fstat(m_fd, &info) == 0)
                [[maybe_unused]] const int cut = ::ftruncate(m_fd, info.st_size - done);
            if (!m_failing) {
                m_failing = true;
                Q_EMIT report(QStringLiteral("UnAns.dat: cannot write: %1").arg(qt_error_string(error)));
            }
            return WriteFailed;
        }
        done += n;
    }
    m_failing = false;
    ++m_lines;
    if (!sender.isEmpty())
        ++m_linesToday[senderKey];
    return Recorded;
}

QStringList UnansweredFile::readLines(int maxLines)
{
    QStringList lines;
    QFile file(m_path);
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

QStringList UnansweredFile::readLines()
{
    QStringList lines;
    if (!QFileInfo::exists(m_path))
        return lines;
    // What was read before a failure is still given.
    QByteArray bytes;
    readWhole(m_path, &bytes);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        else if (end > start && bytes.at(end - 1) == '\r')
            --end;
        lines.append(Ansi::toText(bytes.mid(start, end - start)));
        start = next;
    }
    return lines;
}

bool UnansweredFile::remove()
{
    close();
    m_lines = 0;
    m_counted = true;
    m_fileReported = false;
    if (!QFileInfo::exists(m_path) || QFile::remove(m_path))
        return true;
    m_counted = false;
    return false;
}

bool UnansweredFile::removeFirst(int count)
{
    if (count <= 0 || !QFileInfo::exists(m_path))
        return true;
    // Closed first: the rewrite replaces the file, and the next line goes to the new one.
    close();
    m_fileReported = false;
    m_counted = false;
    QByteArray bytes;
    if (!readWhole(m_path, &bytes))
        return false;
    qsizetype start = 0;
    for (int i = 0; i < count && start < bytes.size(); ++i) {
        const qsizetype end = bytes.indexOf('\n', start);
        start = end < 0 ? bytes.size() : end + 1;
    }
    // Counted again at the next use, from what the file holds then.
    m_counted = false;
    if (start >= bytes.size())
        return QFile::remove(m_path);
    return SaveFile::writeWhole(m_path, bytes.mid(start));
}
