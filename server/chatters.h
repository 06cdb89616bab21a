#pragma once

#include "server/serversettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class ChatWorld;
class Chatter;
class YchtServer;

// Simulated users inside the server. Each says a phrase into its room now and then, greets a
// newcomer with a private message, answers a private message after a short delay and, when a
// question pace is set, now and then asks a member of its room something by private message.
// They neither greet, answer nor ask each other, so they never talk among themselves for ever;
// and as one chatter sends one user at most maxReplies private messages per exchange, a chatter
// and a bot that answers every private message fall silent after each exchange. Once the bot
// has answered the last of them, the exchange is over and the next question, at the question
// pace, opens a new one: the talk goes on at that pace for as long as the server runs. A user
// who does not answer is sent nothing more until the conversation lapses.
class SimulatedChatters : public QObject
{
    Q_OBJECT

public:
    // The chatters live in the world alone; names the world reserves (those of accounts) are
    // passed over.
    SimulatedChatters(ChatWorld *world, const ChatterSettings &settings, QObject *parent = nullptr);
    // In the server's world.
    SimulatedChatters(
        YchtServer *server, const ChatterSettings &settings, QObject *parent = nullptr);
    ~SimulatedChatters() override;

    // Milliseconds on a steady clock; the default counts from the chatters' creation.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

    // Logs the chatters in and sends them into the room; returns how many are online.
    int start();
    QStringList names() const;
    bool isChatter(const QString &user) const;

    static QStringList defaultPhrases();
    // What a chatter asks a member by private message.
    static QStringList defaultQuestions();
    // One phrase per line, Windows-1252; blank lines are skipped.
    static bool loadPhrases(const QString &path, QStringList *phrases, QString *error);

private:
    friend class Chatter;

    QString randomPhrase() const;
    QString randomQuestion() const;
    // A random time around the mean, so that the chatters do not act in step.
    static int randomDelay(int meanMs);
    qint64 now() const { return m_clock(); }

    QPointer<ChatWorld> m_world;
    ChatterSettings m_settings;
    QList<Chatter *> m_chatters;
    QElapsedTimer m_started;
    Clock m_clock;
};
