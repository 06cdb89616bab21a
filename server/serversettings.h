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
    // Packets per second a client may send, measured by a bucket that holds three seconds'
    // worth; 0 turns flood control off.
    int floodLimit = 20;
    int tokenLifetimeMs = 5 * 60 * 1000;
    // A connection must finish its HTTP request, or its chat login, within this time.
    int loginTimeoutMs = 30 * 1000;
    // A packet begun must be finished within this time, before and after the login.
    int packetTimeoutMs = 30 * 1000;
    // A logged-in connection that sends no packet for this long is logged off; 0: never.
    // WSock pings after five quiet minutes, so a client that is still there never meets it.
    int idleTimeoutMs = 30 * 60 * 1000;
    // Bytes queued for a client that does not read before it is dropped.
    qint64 writeBacklogLimit = 1024 * 1024;
    // The same, for all clients together: beyond it the clients whose queues have not moved for
    // writeStallMs go, the longest first. (A burst to many clients that read is no reason.)
    qint64 writeBacklogBudget = 64 * 1024 * 1024;
    int writeStallMs = 5000;
    // Memory held for packets begun and not finished, for all connections together: beyond it
    // the connection holding the largest one goes.
    qint64 unfinishedBudget = 64 * 1024 * 1024;
    // Open connections on both legs together, and from one address (IPv6: one /64 network).
    // Connections beyond either are closed as soon as they are accepted.
    int maxConnections = defaultMaxConnections();
    int maxPerAddress = DefaultMaxPerAddress;
    // Login tickets waiting for their chat login, in all and for one user: a user's new ticket
    // replaces that user's oldest, never another user's.
    int ticketCapacity = 4096;
    int ticketsPerUser = 4;

    static constexpr int DefaultMaxPerAddress = 256;
    // The soft limit of open files, and what stays free of it for the server's own files and
    // for the moment between accepting a connection and refusing it.
    static int openFileLimit();
    static int defaultMaxConnections(int openFiles = openFileLimit());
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
