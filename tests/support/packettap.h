#pragma once

#include "ycht/ychtcodec.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A pass-through in front of a chat server on loopback: a client that connects to port() is
// joined to the server, and every packet the client sends on its way there is kept, in order.
// What the server is sent, read where the server reads it.
class PacketTap : public QObject
{
public:
    explicit PacketTap(quint16 serverPort)
        : m_serverPort(serverPort)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, &PacketTap::onConnection);
    }

    quint16 port() const { return m_listener.serverPort(); }
    const QList<Ycht::Packet> &packets() const { return m_packets; }

private:
    void onConnection()
    {
        while (QTcpSocket *client = m_listener.nextPendingConnection()) {
            auto *server = new QTcpSocket(client);
            auto *assembler = new Ycht::PacketAssembler;
            QPointer<QTcpSocket> serverSide = server;
            connect(client, &QTcpSocket::destroyed, client, [assembler] { delete assembler; });
            connect(client, &QTcpSocket::readyRead, this, [this, client, server, assembler] {
                const QByteArray bytes = client->readAll();
                m_packets.append(assembler->feed(bytes));
                server->write(bytes);
            });
            connect(server, &QTcpSocket::readyRead, client,
                [client, server] { client->write(server->readAll()); });
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, [client, serverSide] {
                if (serverSide)
                    serverSide->disconnectFromHost();
                client->deleteLater();
            });
            // Bytes written while it connects are sent once it stands.
            server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        }
    }

    quint16 m_serverPort;
    QTcpServer m_listener;
    QList<Ycht::Packet> m_packets;
};
