#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace SaveFile {

// Writes all of bytes, writing on after a short write, then flushes. Open the file unbuffered,
// so that a failure (a full disk, a size limit) leaves the system's reason in errorString().
bool writeAll(QFileDevice &file, const QByteArray &bytes);

// Replaces path with bytes atomically: on failure the former file is untouched and error, when
// given, holds the reason.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Replaces `to` atomically with a copy of the file `from`, read a piece at a time. On failure
// `to` is untouched and error, when given, holds the reason, with the name of the file that
// failed.
bool copyWhole(const QString &from, const QString &to, QString *error = nullptr);

} // namespace SaveFile
