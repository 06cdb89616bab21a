#pragma once

#include <QString>
#include <QStringList>

// The per-user settings store: text values under "Ntly2", addressed by section and key. The
// keys the bot keeps, and typed reading and writing, are in settings/schema.h.
namespace modSettings {

QString ReadSetting(const QString &section, const QString &key);
void WriteSetting(const QString &section, const QString &key, const QString &text);

QString EncodeList(const QStringList &items);
QStringList DecodeList(const QString &text);

// Both leave target untouched and return false when the text does not convert.
bool toWholeNumber(const QString &text, qint16 &target);
bool toTruthValue(const QString &text, bool &target);

// Points the store at an INI file instead of the per-user store (tests, portable runs);
// the empty text goes back to the per-user store.
void useStoreFile(const QString &fileName);

} // namespace modSettings
