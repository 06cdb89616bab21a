/*
 * Writes or copies whole files through QSaveFile, which writes to a temporary file and replaces
 * the target only on commit, so a failure leaves the former file as it was.
 */
#include "core/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SaveFile {

bool writeAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        // A write of nothing also counts as a failure; otherwise the loop could spin forever.
        if (n <= 0)
            return false;
        written += n;
    }
    return file.flush();
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeAll(file, bytes)
        && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool copyWhole(const QString &from, const QString &to, QString *error)
{
    const auto fail = [error](const QString &path, const QString &reason) {
        if (error)
            *error = QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
        return false;
    };
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(from, source.errorString());
    QSaveFile copy(to);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(to, copy.errorString());
    constexpr qint64 PieceSize = 1 << 20;
    // A single 1 MiB buffer is reused for every piece, and fromRawData wraps its first got bytes
    // without copying them.
    QByteArray piece(PieceSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(piece.data(), PieceSize);
        if (got < 0)
            return fail(from, source.errorString());
        // Reading zero bytes means the end of the source.
        if (got == 0)
            break;
        if (!writeAll(copy, QByteArray::fromRawData(piece.constData(), got)))
            return fail(to, copy.errorString());
    }
    // A QSaveFile that is never committed discards its temporary file, so every early return
    // leaves `to` untouched.
    if (!copy.commit())
        return fail(to, copy.errorString());
    return true;
}

} // namespace SaveFile
