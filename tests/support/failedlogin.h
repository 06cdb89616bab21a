#pragma once

#include "tests/support/scriptedpeer.h"

#include <QHostAddress>
#include <QTcpServer>

#include <memory>

// The ways a login fails, each on loopback ports the OS picks: a login server that turns the
// password down, one that takes the connection and never answers, a port where nothing
// listens, and a chat server that logs in and then says the room is full.
class FailedLogin
{
public:
    enum Way { WrongPassword, SilentLoginServer, RefusedConnection, FullRoom };

    explicit FailedLogin(Way way)
    {
        switch (way) {
        case WrongPassword:
            m_peer.replyPieces = { QByteArrayLiteral("HTTP/1.1 401 Unauthorized\r\n"
                                                     "Content-Length: 31\r\nConnection: close\r\n\r\n"
                                                     "Invalid user name or password.\n") };
            break;
        case SilentLoginServer:
            m_silent.listen(QHostAddress::LocalHost, 0);
            m_loginServer = QStringLiteral("127.0.0.1:%1").arg(m_silent.serverPort());
            break;
        case RefusedConnection: {
            QTcpServer gone;
            gone.listen(QHostAddress::LocalHost, 0);
            m_refusedPort = gone.serverPort();
            m_loginServer = QStringLiteral("127.0.0.1:%1").arg(m_refusedPort);
            break;
        }
        case FullRoom:
            QObject::connect(&m_peer, &ScriptedPeer::packetSeen, &m_peer, [this](quint8 type) {
                if (type == Ycht::TypeCommand && m_peer.packets.constLast().payload.startsWith("join "))
                    m_peer.sendChat(Ycht::BuildPacket(Ycht::TypeJoin, Ycht::RoomFullText.toLatin1()));
            });
            break;
        }
        if (m_loginServer.isEmpty())
            m_loginServer = m_peer.loginServer();
    }

    QString loginServer() const { return m_loginServer; }
    QString chatServer() const { return m_peer.chatServer(); }
    // The port where nothing listens, for a refused connection.
    quint16 refusedPort() const { return m_refusedPort; }

private:
    ScriptedPeer m_peer;
    QTcpServer m_silent;
    QString m_loginServer;
    quint16 m_refusedPort = 0;
};
