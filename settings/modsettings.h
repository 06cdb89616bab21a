#pragma once

#include <QString>
#include <QStringList>

// The nine operator settings, kept as text in the per-user store under "Ntly2".
namespace modSettings {

inline constexpr char SectionGeneral[] = "General";
inline constexpr char SectionAdvMode[] = "AdvMode";

struct BuiltInSetting
{
    const char *section;
    const char *key;
    const char *text;
};

// What the settings dialog holds before anything is read into it; the first start stores these.
inline constexpr BuiltInSetting BuiltInSettings[] = {
    { SectionGeneral, "Speed", "5" },
    { SectionGeneral, "StartInAdv", "1" },
    { SectionGeneral, "DefaultResponse", "ok" },
    { SectionAdvMode, "DummyMsg", "Hi" },
    { SectionAdvMode, "RoomRepeat", "1" },
    { SectionAdvMode, "PMDuration", "5" },
    { SectionAdvMode, "AutoReply", "0" },
    { SectionAdvMode, "RoomList", "" },
    { SectionAdvMode, "10Msg", "" },
};

// The built-in text of a key; the empty text for a key that is not one of the nine.
QString BuiltInDefault(const QString &section, const QString &key);

QString ReadSetting(const QString &section, const QString &key);
void WriteSetting(const QString &section, const QString &key, const QString &text);
bool SettingsExist();

QString EncodeList(const QStringList &items);
QStringList DecodeList(const QString &text);

// Both leave target untouched and return false when the text does not convert.
bool toWholeNumber(const QString &text, qint16 &target);
bool toTruthValue(const QString &text, bool &target);

// Points the store at an INI file instead of the per-user store (tests, portable runs);
// the empty text goes back to the per-user store.
void useStoreFile(const QString &fileName);

} // namespace modSettings
