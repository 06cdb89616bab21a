#pragma once

#include <QByteArray>
#include <QString>

// The chat service and the data files speak Windows-1252, one byte per character.
// Bytes become text here and nowhere else.
namespace Ansi {

QString toText(const QByteArray &bytes);

// Characters the code page lacks become '?'.
QByteArray toBytes(const QString &text);

} // namespace Ansi
