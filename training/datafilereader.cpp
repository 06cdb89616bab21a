#include "training/datafilereader.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr qint64 PieceSize = 1 << 18;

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
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return Outcome::NoFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_damage = file.errorString();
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
                    return Outcome::Complete; // closed before it opened: an empty root
            } else if (isTag(text, at, "xml", 3, true)) {
                if (state == InEntry) {
                    m_damage = QStringLiteral("an entry is not closed");
                    return Outcome::Damaged;
                }
                return Outcome::Complete;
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
