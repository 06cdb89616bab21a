/*
 * Maps each Key to its row in Keys and turns texts into BotSettings values and back. builtIn() and
 * readAsShown() pass every row's text through takeAsShown, the dialog's reading, so built-in and
 * stored texts meet the same conversions and bounds. readAsShown starts from the built-in values,
 * so a stored number or check-box text that does not convert keeps the built-in one. write()
 * stores savedText only for rows marked saved.
 */
#include "settings/schema.h"

namespace modSettings {

namespace {

// row() indexes Keys by a Key's value, so this compile-time check is what lets row(key) find that
// key's own row.
constexpr bool rowsInKeyOrder()
{
    for (std::size_t i = 0; i < std::size(Keys); ++i) {
        if (static_cast<std::size_t>(Keys[i].id) != i)
            return false;
    }
    return true;
}
static_assert(rowsInKeyOrder(), "one row a key, in the order of Key");
// Only checks that the row at OperatorKeyCount - 1 is DefaultMessages.
static_assert(Keys[OperatorKeyCount - 1].id == Key::DefaultMessages, "the nine come first");

// The settings dialog's reading of one text into the values: a number its control refuses and a
// text that does not convert leave the value as it is.
void takeAsShown(BotSettings &v, Key key, const QString &text)
{
    // The conversion goes into a local first, so target changes only when the text converts and
    // lies within the row's minimum and maximum; "abc" or an out-of-range number leaves it as it
    // was.
    const auto number = [&](qint16 &target) {
        qint16 value = 0;
        if (toWholeNumber(text, value) && inBounds(key, value))
            target = value;
    };
    // A check box takes a whole number: 0 clear, 1 ticked.
    const auto checkBox = [&](bool &target) {
        // Only exactly 1 ticks the box; another in-bounds whole number clears it, and "True" does
        // not pass toWholeNumber, so it leaves target alone.
        qint16 state = 0;
        if (toWholeNumber(text, state) && inBounds(key, state))
            target = state == 1;
    };
    switch (key) {
    case Key::Speed:
        number(v.Speed);
        break;
    case Key::StartInAdv:
        checkBox(v.StartInAdv);
        break;
    case Key::DefaultResponse:
        v.DefaultResponse = text;
        break;
    case Key::DummyMsg:
        v.DummyMsg = text;
        break;
    case Key::RoomRepeat:
        // Unlike number(), the minutes get no bounds check here.
        takeMinutes(text, v.roomRepeatText, v.RoomRepeat);
        break;
    case Key::PMDuration:
        takeMinutes(text, v.pmDurationText, v.PMDuration);
        break;
    case Key::AutoReply:
        checkBox(v.AutoReply);
        break;
    case Key::RoomList:
        // An empty text, or one without a comma, decodes to an empty list and replaces the current
        // one.
        v.RoomList = DecodeList(text);
        break;
    case Key::DefaultMessages:
        v.DefaultMessages = DecodeList(text);
        break;
    case Key::Reconnect:
        checkBox(v.reconnect);
        break;
    default:
        break; // not a value the dialog shows
    }
}

// The stored form of one of the values a save writes.
QString savedText(const BotSettings &v, Key key)
{
    switch (key) {
    case Key::Speed:
        return storedForm(v.Speed);
    case Key::StartInAdv:
        return storedForm(v.StartInAdv);
    case Key::DefaultResponse:
        return storedForm(v.DefaultResponse);
    case Key::DummyMsg:
        return storedForm(v.DummyMsg);
    case Key::RoomRepeat:
        // The minutes are saved as typed, so a text that never converted is written back
        // unchanged.
        return storedForm(v.roomRepeatText);
    case Key::PMDuration:
        return storedForm(v.pmDurationText);
    case Key::AutoReply:
        return storedForm(v.AutoReply);
    case Key::RoomList:
        return storedForm(v.RoomList);
    case Key::DefaultMessages:
        return storedForm(v.DefaultMessages);
    case Key::Reconnect:
        return storedForm(v.reconnect);
    default:
        return QString(); // not a value a save writes
    }
}

} // namespace

const KeyRow &row(Key key)
{
    return Keys[static_cast<std::size_t>(key)];
}

QString section(Key key)
{
    return QString::fromLatin1(row(key).section);
}

QString name(Key key)
{
    return QString::fromLatin1(row(key).key);
}

QString builtInText(Key key)
{
    return QString::fromLatin1(row(key).text);
}

bool inBounds(Key key, int value)
{
    // Both ends are inclusive.
    return value >= row(key).minimum && value <= row(key).maximum;
}

bool exists(Key key)
{
    // A key stored with an empty text counts as absent.
    return !storedText(key).isEmpty();
}

bool SettingsExist()
{
    // Whether any settings were stored is judged by the Speed key alone.
    return exists(Key::Speed);
}

QString BuiltInDefault(const QString &section, const QString &key)
{
    for (const KeyRow &r : Keys) {
        if (section == QLatin1String(r.section) && key == QLatin1String(r.key))
            return QString::fromLatin1(r.text);
    }
    return QString();
}

bool convert(const QString &text, qint16 &target)
{
    return toWholeNumber(text, target);
}

bool convert(const QString &text, bool &target)
{
    return toTruthValue(text, target);
}

bool convert(const QString &text, int &target)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Negative numbers are refused.
    if (!ok || value < 0)
        return false;
    target = value;
    return true;
}

bool convert(const QString &text, QString &target)
{
    target = text;
    return true;
}

bool convert(const QString &text, QStringList &target)
{
    const QStringList items = DecodeList(text);
    // Refuses texts that decode to nothing: "" and "abc" both lose their only piece in DecodeList.
    if (items.isEmpty())
        return false;
    target = items;
    return true;
}

void takeMinutes(const QString &text, QString &typed, qint16 &minutes)
{
    typed = text;
    // The conversion's result is ignored; on failure minutes keep their earlier value while typed
    // takes the new text.
    toWholeNumber(text, minutes);
}

QString storedForm(qint16 value)
{
    return QString::number(value);
}

QString storedForm(bool value)
{
    // Written as "1" or "0", which checkBox reads back as ticked or clear.
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString storedForm(int value)
{
    return QString::number(value);
}

QString storedForm(const QString &text)
{
    return text;
}

QString storedForm(const QStringList &items)
{
    return EncodeList(items);
}

QString storedText(Key key)
{
    return ReadSetting(section(key), name(key));
}

void write(Key key, const QString &text)
{
    WriteSetting(section(key), name(key), text);
}

BotSettings builtIn()
{
    BotSettings v;
    for (const KeyRow &r : Keys)
        takeAsShown(v, r.id, QString::fromLatin1(r.text));
    return v;
}

BotSettings readAsShown()
{
    BotSettings v = builtIn();
    for (const KeyRow &r : Keys)
        takeAsShown(v, r.id, storedText(r.id));
    return v;
}

void write(const BotSettings &values)
{
    for (const KeyRow &r : Keys) {
        if (r.saved)
            write(r.id, savedText(values, r.id));
    }
}

} // namespace modSettings
