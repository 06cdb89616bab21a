#pragma once

#include "settings/botsettings.h"
#include "settings/modsettings.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <limits>

// Every key the bot keeps in the settings store, with its section, stored form, built-in value
// and bounds, in one table; typed reading and writing over it.
namespace modSettings {

enum class Key {
    // The nine operator settings of the settings dialog.
    Speed,
    StartInAdv,
    DefaultResponse,
    DummyMsg,
    RoomRepeat,
    PMDuration,
    AutoReply,
    RoomList,
    DefaultMessages,
    // Added since; the settings dialog saves Reconnect, the others are edited by hand.
    Reconnect,
    SendRate,
    SendBurst,
    PMLimit,
    Transcript,
    TranscriptMaxMiB,
    TranscriptKeepDays,
};

// How a key's text is stored and converted when read.
enum class Form {
    WholeNumber, // decimal digits; read as a 16-bit whole number (toWholeNumber)
    TruthValue, // "1" or "0"; read as a truth value (toTruthValue)
    Text, // as typed, whatever it holds
    List, // each item followed by one "," (EncodeList, DecodeList)
    Count, // decimal digits; read as a whole number from 0 up, blanks around ignored
};

struct KeyRow
{
    Key id;
    const char *section;
    const char *key;
    Form form;
    // The built-in value as stored: what the settings dialog holds before anything is read,
    // and what the first start stores. Empty for a count whose user keeps a default of its own.
    const char *text;
    // The values a control of the settings dialog accepts (the slider's range, a check box's
    // 0 and 1); a stored number outside them leaves the control at its built-in value. Speed
    // gives the pace of the automatic private messages only within them.
    int minimum;
    int maximum;
    // Written by every save of the settings dialog, and by the first start.
    bool saved;
};

inline constexpr char SectionGeneral[] = "General";
inline constexpr char SectionAdvMode[] = "AdvMode";

namespace detail {
inline constexpr int Least = std::numeric_limits<qint16>::min();
inline constexpr int Most = std::numeric_limits<qint16>::max();
inline constexpr int Unbounded = std::numeric_limits<int>::max();
} // namespace detail

inline constexpr KeyRow Keys[] = {
    // clang-format off
    // key                      section         stored key            form               built-in  bounds                               saved
    { Key::Speed,              SectionGeneral, "Speed",              Form::WholeNumber, "5",      1,             10,                 true },
    { Key::StartInAdv,         SectionGeneral, "StartInAdv",         Form::TruthValue,  "1",      0,             1,                  true },
    { Key::DefaultResponse,    SectionGeneral, "DefaultResponse",    Form::Text,        "ok",     0,             0,                  true },
    { Key::DummyMsg,           SectionAdvMode, "DummyMsg",           Form::Text,        "Hi",     0,             0,                  true },
    { Key::RoomRepeat,         SectionAdvMode, "RoomRepeat",         Form::WholeNumber, "1",      detail::Least, detail::Most,       true },
    { Key::PMDuration,         SectionAdvMode, "PMDuration",         Form::WholeNumber, "5",      detail::Least, detail::Most,       true },
    { Key::AutoReply,          SectionAdvMode, "AutoReply",          Form::TruthValue,  "0",      0,             1,                  true },
    { Key::RoomList,           SectionAdvMode, "RoomList",           Form::List,        "",       0,             0,                  true },
    { Key::DefaultMessages,    SectionAdvMode, "10Msg",              Form::List,        "",       0,             0,                  true },
    { Key::Reconnect,          SectionGeneral, "Reconnect",          Form::TruthValue,  "0",      0,             1,                  true },
    { Key::SendRate,           SectionGeneral, "SendRate",           Form::Count,       "",       0,             detail::Unbounded,  false },
    { Key::SendBurst,          SectionGeneral, "SendBurst",          Form::Count,       "",       0,             detail::Unbounded,  false },
    { Key::PMLimit,            SectionGeneral, "PMLimit",            Form::Count,       "",       0,             detail::Unbounded,  false },
    { Key::Transcript,         SectionGeneral, "Transcript",         Form::TruthValue,  "1",      0,             1,                  false },
    { Key::TranscriptMaxMiB,   SectionGeneral, "TranscriptMaxMiB",   Form::Count,       "64",     0,             detail::Unbounded,  false },
    { Key::TranscriptKeepDays, SectionGeneral, "TranscriptKeepDays", Form::Count,       "30",     0,             detail::Unbounded,  false },
    // clang-format on
};

// The nine operator settings are the first rows.
inline constexpr int OperatorKeyCount = 9;

// The rows of the nine operator settings, with their built-in texts, as a range.
struct KeyRows
{
    const KeyRow *first;
    std::size_t count;
    constexpr const KeyRow *begin() const { return first; }
    constexpr const KeyRow *end() const { return first + count; }
    constexpr std::size_t size() const { return count; }
};
inline constexpr KeyRows BuiltInSettings { Keys, OperatorKeyCount };

const KeyRow &row(Key key);
QString section(Key key);
QString name(Key key);
// The built-in value as stored.
QString builtInText(Key key);
bool inBounds(Key key, int value);

// True when the key holds a text that is not empty.
bool exists(Key key);
// Whether any settings are stored: "Speed" is not empty. Both readers test this first.
bool SettingsExist();
// The built-in text of a key by its section and name; the empty text for any other key.
QString BuiltInDefault(const QString &section, const QString &key);

// The conversion of a text into a value, chosen by the type of target: qint16 a whole number
// (toWholeNumber), bool a truth value (toTruthValue), int a count (decimal digits, from 0 up,
// blanks around ignored), QString the text itself (always converts), QStringList the decoded list
// (false when no item results). Each leaves target untouched and returns false when the text
// does not convert.
bool convert(const QString &text, qint16 &target);
bool convert(const QString &text, bool &target);
bool convert(const QString &text, int &target);
bool convert(const QString &text, QString &target);
bool convert(const QString &text, QStringList &target);

// A minute count (RoomRepeat, PMDuration) as typed: typed takes the text as it is, minutes what
// it gives as a whole number (toWholeNumber); a text that gives none leaves minutes as it was.
// The one conversion of the two minute texts, wherever they are read, shown or saved.
void takeMinutes(const QString &text, QString &typed, qint16 &minutes);

// The stored form of a value: a number in decimal digits, a truth value "1" or "0", a text as it
// is, a list encoded (EncodeList).
QString storedForm(qint16 value);
QString storedForm(bool value);
QString storedForm(int value);
QString storedForm(const QString &text);
QString storedForm(const QStringList &items);

// The key's text in the store; empty when it holds none.
QString storedText(Key key);

// The stored value, converted by the type of target (convert()); target is untouched and the
// result false when the stored text does not convert.
template<typename T> bool read(Key key, T &target)
{
    return convert(storedText(key), target);
}

// The built-in value, converted as a read converts the stored text; false for an empty count.
template<typename T> bool builtIn(Key key, T &target)
{
    return convert(builtInText(key), target);
}

// The stored value where it converts, otherwise the built-in one.
template<typename T> T value(Key key)
{
    T target {};
    builtIn(key, target);
    read(key, target);
    return target;
}

// Each write stores the value in the key's stored form (storedForm()), replacing any earlier
// value.
void write(Key key, const QString &text);
template<typename T> void write(Key key, const T &value)
{
    write(key, storedForm(value));
}
void write(Key key, const char *text) = delete; // would convert to bool

// The values the settings dialog holds before anything is read into it.
BotSettings builtIn();
// The settings as the settings dialog shows them: the built-in values, each replaced by its
// stored value where that converts and the control accepts it. The texts are taken as stored.
BotSettings readAsShown();
// A save: every key a save writes, in its stored form.
void write(const BotSettings &values);

} // namespace modSettings
