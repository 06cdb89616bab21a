/*
 * Keeps the bot's working copies of its settings and hands them on by signals. LoadSettings reads
 * the store at start-up, or on a first start stores the built-in values through SaveSettings.
 * SaveSettings writes to the store first and then updates the copies. Once pace or reconnection is
 * given through setPacing or setReconnect, the store no longer overrides it.
 */
#include "settings/settingskeeper.h"

#include "settings/schema.h"

SettingsKeeper::SettingsKeeper(QObject *parent)
    : SettingsKeeper(Pacing(), parent)
{ }

SettingsKeeper::SettingsKeeper(Pacing defaults, QObject *parent)
    : QObject(parent)
    , m_pacing(defaults)
{
    setObjectName(QStringLiteral("settingsKeeper"));
}

void SettingsKeeper::LoadSettings()
{
    using modSettings::Key;
    using modSettings::read;

    // Reconnection is read before the first-start test, so a reconnection stored on its own is
    // kept in the built-in values saved below.
    loadConnectionSettings();
    if (!modSettings::SettingsExist()) {
        m_firstStart = true;
        BotSettings values = modSettings::builtIn();
        values.reconnect = m_settings.reconnect;
        SaveSettings(values);
        return;
    }

    read(Key::Speed, m_settings.Speed);
    read(Key::StartInAdv, m_settings.StartInAdv);
    read(Key::DefaultResponse, m_settings.DefaultResponse);
    read(Key::DummyMsg, m_settings.DummyMsg);
    modSettings::takeMinutes(
        modSettings::storedText(Key::RoomRepeat), m_settings.roomRepeatText, m_settings.RoomRepeat);
    modSettings::takeMinutes(
        modSettings::storedText(Key::PMDuration), m_settings.pmDurationText, m_settings.PMDuration);
    read(Key::AutoReply, m_settings.AutoReply);
    // True only when the stored list decodes to at least one room; otherwise the copy stays as it
    // was.
    m_roomListRead = read(Key::RoomList, m_settings.RoomList);
    read(Key::DefaultMessages, m_settings.DefaultMessages);
    Q_EMIT settingsApplied(m_settings);
}

// The send pace and reconnection, each from the store unless given from outside; a key that is
// absent or does not read as a count leaves the default.
void SettingsKeeper::loadConnectionSettings()
{
    using modSettings::Key;
    using modSettings::read;
    // Once setPacing has run, the stored pace is neither read nor signalled.
    if (!m_pacingGiven) {
        read(Key::SendRate, m_pacing.rate);
        read(Key::SendBurst, m_pacing.burst);
        read(Key::PMLimit, m_pacing.pmLimit);
        Q_EMIT pacingApplied(m_pacing.rate, m_pacing.burst, m_pacing.pmLimit);
    }
    // Read even when given from outside, so reconnect() still holds the stored value and a first
    // start saves it.
    read(Key::Reconnect, m_settings.reconnect);
    if (!m_reconnectGiven)
        Q_EMIT reconnectApplied(m_settings.reconnect);
}

void SettingsKeeper::applySettings(const BotSettings &settings)
{
    m_settings = settings;
    Q_EMIT settingsApplied(m_settings);
}

void SettingsKeeper::SaveSettings(const BotSettings &values)
{
    modSettings::write(values);

    BotSettings applied = values;
    // Starting from the counts in force means a minute text that is no whole number, say "abc",
    // keeps the current count.
    applied.RoomRepeat = m_settings.RoomRepeat;
    applied.PMDuration = m_settings.PMDuration;
    modSettings::takeMinutes(values.roomRepeatText, applied.roomRepeatText, applied.RoomRepeat);
    modSettings::takeMinutes(values.pmDurationText, applied.pmDurationText, applied.PMDuration);
    m_settings = applied;
    Q_EMIT settingsApplied(m_settings);
    if (!m_reconnectGiven)
        Q_EMIT reconnectApplied(values.reconnect);
    Q_EMIT saved(values);
}

BotSettings SettingsKeeper::shownValues() const
{
    return modSettings::SettingsExist() ? modSettings::readAsShown() : modSettings::builtIn();
}

void SettingsKeeper::setPacing(int rate, int burst, int pmLimit)
{
    m_pacingGiven = true;
    m_pacing = { rate, burst, pmLimit };
    Q_EMIT pacingApplied(rate, burst, pmLimit);
}

void SettingsKeeper::setReconnect(bool on)
{
    m_reconnectGiven = true;
    m_reconnect = on;
    Q_EMIT reconnectApplied(on);
}
