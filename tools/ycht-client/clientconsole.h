#pragma once

#include "chat/wsock.h"
#include "chat/wsockeventlog.h"

#include <QObject>

class QSocketNotifier;

// Reads commands from standard input and prints every event of the connection.
class ClientConsole : public QObject
{
    Q_OBJECT
public:
    ClientConsole(const QString &loginServer, const QString &chatServer, const QString &user,
        const QString &password, QObject *parent = nullptr);

private:
    void readInput();
    void runCommand(const QString &line);
    void quit();
    static void print(const QString &line);

    WSock m_sock;
    WSockEventLog m_log;
    QSocketNotifier *m_input;
    QByteArray m_pending;
    bool m_quitting = false;
};
