#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's bytes, or "(absent)" when it cannot be read, so that no file and an empty one differ.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
}

// Writes the bytes as the whole file; whether it now holds them.
inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}
