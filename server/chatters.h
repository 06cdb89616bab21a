#pragma once

#include "server/serversettings.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class Chatter;
class YchtServer;

// Simulated users inside the server. Each says a phrase into its room now and then, greets a
// newcomer with a private message, and answers a private message after a short delay. They
// neither greet nor answer each other, so they never talk among themselves for ever.
class SimulatedChatters : public QObject
{
    Q_OBJECT

public:
    SimulatedChatters(
        YchtServer *server, const ChatterSettings &settings, QObject *parent = nullptr);
    ~SimulatedChatters() override;

    // Logs the chatters in and sends them into the room; returns how many are online.
    int start();
    QStringList names() const;
    bool isChatter(const QString &user) const;

    static QStringList defaultPhrases();
    // One phrase per line, Windows-1252; blank lines are skipped.
    static bool loadPhrases(const QString &path, QStringList *phrases, QString *error);

private:
    friend class Chatter;

    QString randomPhrase() const;
    int randomPace() const;

    QPointer<YchtServer> m_server;
    ChatterSettings m_settings;
    QList<Chatter *> m_chatters;
};
