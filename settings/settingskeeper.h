#pragma once

#include "settings/botsettings.h"

#include <QObject>

// The bot's settings in one place: the start-up read (and on a first start the built-in values
// stored), the settings dialog's save, the values applied without the store, and the send pace
// and reconnection that the command line gives, which win over the store and over every save
// for the whole run. Whoever acts on the settings follows its signals; the settings dialog is
// handed the keeper and reads and saves through it.
class SettingsKeeper : public QObject
{
    Q_OBJECT

public:
    // The send pace (packets a second, a burst) and the private messages a minute answered per
    // user; 0 turns each off.
    struct Pacing
    {
        int rate = 0;
        int burst = 0;
        int pmLimit = 0;
    };

    // defaults: the pace while neither the store nor the command line gives one (all 0 when
    // not given).
    explicit SettingsKeeper(QObject *parent = nullptr);
    explicit SettingsKeeper(Pacing defaults, QObject *parent = nullptr);

    // The copies the bot works with.
    const BotSettings &settings() const { return m_settings; }
    // The pace and reconnection in force: the command line's where it gave them.
    Pacing pacing() const { return m_pacing; }
    bool reconnect() const { return m_reconnectGiven ? m_reconnect : m_settings.reconnect; }

    // The start-up read. When no settings are stored ("Speed" is empty) this is the first start:
    // the built-in values are stored and applied as a save stores them, a stored reconnection
    // kept. Otherwise each key is read into its copy; a text that does not convert leaves the
    // copy as it is, and so does a list that gives no item.
    void LoadSettings();
    bool isFirstStart() const { return m_firstStart; }
    // The last LoadSettings read a room list of at least one room.
    bool roomListRead() const { return m_roomListRead; }

    // The copies at once, without the store.
    void applySettings(const BotSettings &settings);
    // The settings dialog's save: every key a save writes, then the copies. The lists are
    // taken exactly as they are, empty ones too; a minute text that is no whole number is
    // stored as typed and leaves its number as it was.
    void SaveSettings(const BotSettings &values);
    // What the settings dialog shows: the stored settings, each the built-in value where the
    // stored one does not convert or its control refuses it; the built-in ones while nothing
    // is stored.
    BotSettings shownValues() const;

    // Given from outside (the command line): each wins over the store and over every save, for
    // the whole run, before or after the start-up.
    void setPacing(int rate, int burst, int pmLimit);
    void setReconnect(bool on);

Q_SIGNALS:
    // The copies changed (a start-up read, a save, an apply).
    void settingsApplied(const BotSettings &settings);
    // The pace or the reconnection to use from now on.
    void pacingApplied(int rate, int burst, int pmLimit);
    void reconnectApplied(bool on);
    // A save was written to the store.
    void saved(const BotSettings &values);

private:
    void loadConnectionSettings();

    BotSettings m_settings;
    Pacing m_pacing;
    bool m_pacingGiven = false;
    bool m_reconnect = false;
    bool m_reconnectGiven = false;
    bool m_firstStart = false;
    bool m_roomListRead = false;
};
