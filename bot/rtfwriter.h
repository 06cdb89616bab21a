#pragma once

#include "bot/chatlog.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The chat log as a Rich Text Format document: a font table, a colour table, one \par per
// line break, bold, italic, sizes and colours as runs; characters of Windows-1252 as \'hh and
// anything beyond as \uN?.
namespace Rtf {

QByteArray write(const QList<ChatPiece> &pieces);
// Replaces `path` atomically; on failure the former file is untouched and error says why.
bool save(const QString &path, const QList<ChatPiece> &pieces, QString *error);

} // namespace Rtf
