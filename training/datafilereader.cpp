#include "training/datafilereader.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 PieceSize = 1 << 18;

// What a path that is no regular file names, in a few words.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a file");
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool allBlank(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (!isBlank(data[i]))
            return false;
    }
    return true;
}

// Whether the tag at `at` (its '<') is "<" + name + ">", or "</" + name + ">" with `closing`,
// ignoring the case of the name. No byte of Windows-1252 beyond ASCII folds to an ASCII letter,
// so comparing bytes in ASCII is the case-insensitive comparison of the decoded text.
bool isTag(QByteArrayView text, qsizetype at, const char *name, qsizetype length, bool closing)
{
    const qsizetype nameAt = at + (closing ? 2 : 1);
    if (nameAt + length >= text.size() || text[nameAt + length] != '>')
        return false;
    if (closing && text[at + 1] != '/')
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        char c = text[nameAt + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
        if (c != name[i])
            return false;
    }
    return true;
}

// Removes each carriage-return + line-feed pair in one pass from the left, as QString::remove
// does; a carriage return at the very end stays for the next piece to decide.
void appendWithoutLineBreaks(QByteArray &out, const char *data, qsizetype size)
{
    const char *end = data + size;
    while (data < end) {
        const char *cr = static_cast<const char *>(std::memchr(data, '\r', size_t(end - data)));
        if (!cr) {
            out.append(data, end - data);
            return;
        }
        out.append(data, cr - data);
        if (cr + 1 < end && cr[1] == '\n') {
            data = cr + 2;
        } else {
            out.append('\r');
            data = cr + 1;
        }
    }
}

} // namespace

DataFileReader::Outcome DataFileReader::read(
    const QString &path, const std::function<void(QByteArrayView)> &deliver)
{
    m_elements = 0;
    m_damage.clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::stat(name.constData(), &status) != 0) {
        const int error = errno;
        if (::lstat(name.constData(), &status) == 0) {
            m_damage = QStringLiteral("a link to nothing");
            return Outcome::NotRegular;
        }
        if (error == ENOENT)
            return Outcome::NoFile;
        m_damage = QString::fromLocal8Bit(std::strerror(error));
        return Outcome::Unreadable;
    }
    if (!S_ISREG(status.st_mode)) {
        // A named pipe would hold the start until a writer came; it is not opened at all.
        m_damage = kindOf(status.st_mode);
        return Outcome::NotRegular;
    }
    // Opened without waiting, and looked at again, in case the path changed meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_damage = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::Unreadable;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        m_damage = kindOf(status.st_mode);
        ::close(fd);
        return Outcome::NotRegular;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        m_damage = file.errorString();
        ::close(fd);
        return Outcome::Unreadable;
    }

    enum { SeekRoot, SeekEntry, InEntry } state = SeekRoot;
    // Bytes not yet consumed, line breaks removed; `scanned` is where the search for the next
    // '<' goes on, `entryStart` where the open element's content begins.
    QByteArray pending;
    qsizetype scanned = 0;
    qsizetype entryStart = 0;
    QByteArray piece(PieceSize, Qt::Uninitialized);
    bool carriageReturnHeld = false;
    bool atEnd = false;
    while (!atEnd) {
        const qint64 got = file.read(piece.data(), PieceSize);
        if (got < 0) {
            m_damage = file.errorString();
            return Outcome::Unreadable;
        }
        atEnd = got == 0;
        // A piece that ended on a carriage return decides it now.
        const char *data = piece.constData();
        qsizetype size = qsizetype(got);
        if (carriageReturnHeld) {
            carriageReturnHeld = false;
            if (size > 0 && data[0] == '\n') {
                ++data;
                --size;
            } else {
                pending.append('\r');
            }
        }
        if (size > 0 && data[size - 1] == '\r') {
            carriageReturnHeld = true;
            --size;
        }
        appendWithoutLineBreaks(pending, data, size);

        const QByteArrayView text(pending);
        while (scanned < text.size()) {
            const char *lt = static_cast<const char *>(
                std::memchr(text.data() + scanned, '<', size_t(text.size() - scanned)));
            if (!lt) {
                scanned = text.size();
                break;
            }
            const qsizetype at = lt - text.data();
            // A tag cut by the end of the piece waits for the next one (the longest, "</entry>",
            // takes 8 bytes).
            if (!atEnd && at + 8 > text.size()) {
                scanned = at;
                break;
            }
            scanned = at + 1;
            if (state == SeekRoot) {
                if (isTag(text, at, "xml", 3, false))
                    state = SeekEntry;
                else if (isTag(text, at, "xml", 3, true))
                    return finish(file, text.sliced(at + 6)); // closed before it opened
            } else if (isTag(text, at, "xml", 3, true)) {
                if (state == InEntry) {
                    m_damage = QStringLiteral("an entry is not closed");
                    return Outcome::Damaged;
                }
                return finish(file, text.sliced(at + 6));
            } else if (state == SeekEntry) {
                if (isTag(text, at, "entry", 5, false)) {
                    state = InEntry;
                    entryStart = at + 7;
                    scanned = entryStart;
                }
            } else if (isTag(text, at, "entry", 5, true)) {
                deliver(text.sliced(entryStart, at - entryStart));
                ++m_elements;
                state = SeekEntry;
                scanned = at + 8;
            }
        }
        if (state == InEntry && pending.size() - entryStart > MaxEntryBytes) {
            m_damage = QStringLiteral("an entry is longer than %1 MiB").arg(MaxEntryBytes >> 20);
            return Outcome::Damaged;
        }
        // Drop what is consumed: everything before the open element, or before the next '<'.
        const qsizetype keep = state == InEntry ? entryStart - 7 : scanned;
        if (keep > 0 && (keep >= PieceSize || keep * 2 >= pending.size())) {
            pending.remove(0, keep);
            scanned -= keep;
            entryStart -= keep;
        }
    }
    if (carriageReturnHeld)
        pending.append('\r');
    m_damage = state == SeekRoot ? QStringLiteral("it holds no <XML>")
                                 : QStringLiteral("it ends before </XML>");
    return Outcome::Damaged;
}

DataFileReader::Outcome DataFileReader::finish(QFile &file, QByteArrayView rest)
{
    // Only blanks may follow the closing root: anything more is a second file joined to the
    // first, or the rest of one, which a save would otherwise drop.
    bool blank = allBlank(rest.data(), rest.size());
    QByteArray piece(blank ? PieceSize : 0, Qt::Uninitialized);
    while (blank) {
        const qint64 got = file.read(piece.data(), PieceSize);
        if (got < 0) {
            m_damage = file.errorString();
            return Outcome::Unreadable;
        }
        if (got == 0)
            return Outcome::Complete;
        blank = allBlank(piece.constData(), qsizetype(got));
    }
    m_damage = QStringLiteral("text follows </XML>");
    return Outcome::Damaged;
}
