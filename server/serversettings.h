#pragma once

#include "server/accounts.h"

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>

struct ServerSettings
{
    static constexpr quint16 DefaultLoginPort = 8080;
    static constexpr quint16 DefaultChatPort = 8002;

    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 loginPort = DefaultLoginPort;
    quint16 chatPort = DefaultChatPort;
    Accounts accounts;
    // Room name (any letter case) to topic.
    QHash<QString, QString> topics;
    int roomCapacity = 50;
    // Packets per second a client may send; 0 turns flood control off.
    int floodLimit = 20;
    int tokenLifetimeMs = 5 * 60 * 1000;
    // A connection must finish its HTTP request, or its chat login, within this time.
    int loginTimeoutMs = 30 * 1000;
    // Bytes queued for a client that does not read before it is dropped.
    qint64 writeBacklogLimit = 1024 * 1024;
};

struct ChatterSettings
{
    int count = 0;
    QString room = QStringLiteral("India:1");
    QStringList phrases;
    // Mean time between two room lines of one chatter.
    int paceMs = 15 * 1000;
    // Delay before a greeting or an answer to a private message.
    int replyDelayMs = 1500;
    // Private messages one chatter sends one user in one conversation: greeting, answers and
    // questions together. A conversation ends after ConversationGapMs without a private message
    // from that user; the next one counts from zero.
    int maxReplies = 3;
    static constexpr int ConversationGapMs = 2 * 60 * 1000;
    // Mean time between two questions one chatter puts to a member of its room by private
    // message; 0 asks none.
    int pmPaceMs = 0;
};
