/*
 * Plays both servers a client talks to, on loopback ports the system picks: a login listener and a
 * chat listener. The login side gathers bytes until a blank line ends the HTTP header, records the
 * request and answers with scripted pieces written pieceDelayMs apart. The chat side decodes YCHT
 * packets, records each one, and answers a login packet unless acceptLogin is false. Tests read
 * requests, packets and chatConn directly and wait on the signals. sendChat needs an open chat
 * connection, because chatConn is null before one arrives and after it closes.
 */
#pragma once

#include "ycht/ychtcodec.h"
#include "ycht/ychtprotocol.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A login server and a chat server on loopback ports the OS picks, answering as scripted.
class ScriptedPeer : public QObject
{
    Q_OBJECT
public:
    // The default reply: status 200 setting Y and T cookies and asking for the connection to
    // close.
    static QByteArray goodReply()
    {
        return "HTTP/1.1 200 OK\r\nSet-Cookie: Y=v=1&n=abc; path=/\r\n"
               "Set-Cookie: T=z=tok123; path=/\r\nConnection: close\r\n\r\n";
    }

    // Each piece is written on its own, pieceDelayMs apart, so a test can split a reply to make
    // the client read it in parts.
    QList<QByteArray> replyPieces { goodReply() };
    // Replies to the next login requests, one each, before replyPieces answers the rest.
    QList<QList<QByteArray>> nextReplies;
    int pieceDelayMs = 20;
    // When true, the login socket disconnects after its last piece.
    bool closeAfterReply = true;
    // When false, chat login packets are recorded but get no answer.
    bool acceptLogin = true;

    QList<QByteArray> requests;
    QList<Ycht::Packet> packets;
    // The most recent chat connection; cleared only when that same socket disconnects.
    QTcpSocket *chatConn = nullptr;

    ScriptedPeer()
    {
        // Port 0 lets the system choose; loginServer and chatServer report the ports chosen.
        m_login.listen(QHostAddress::LocalHost, 0);
        m_chat.listen(QHostAddress::LocalHost, 0);
        connect(&m_login, &QTcpServer::newConnection, this, &ScriptedPeer::onLoginConnection);
        connect(&m_chat, &QTcpServer::newConnection, this, &ScriptedPeer::onChatConnection);
    }

    QString loginServer() const { return QStringLiteral("127.0.0.1:%1").arg(m_login.serverPort()); }
    QString chatServer() const { return QStringLiteral("127.0.0.1:%1").arg(m_chat.serverPort()); }

    void sendChat(const QByteArray &bytes)
    {
        chatConn->write(bytes);
        chatConn->flush();
    }

Q_SIGNALS:
    void requestSeen();
    void packetSeen(quint8 type);
    void chatClosed();

private:
    void onLoginConnection()
    {
        while (QTcpSocket *s = m_login.nextPendingConnection()) {
            // One buffer per socket, deleted when that socket is destroyed.
            auto *buffer = new QByteArray;
            connect(s, &QTcpSocket::destroyed, s, [buffer] { delete buffer; });
            connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                *buffer += s->readAll();
                // Waits for the blank line that ends the header; the recorded request is
                // everything read up to that point.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                requests.append(*buffer);
                buffer->clear();
                Q_EMIT requestSeen();
                // Scripted replies are used first in, first out, one per request, and replyPieces
                // answers the rest: with two lists queued, requests one and two get them and
                // request three gets replyPieces.
                writePieces(s, nextReplies.isEmpty() ? replyPieces : nextReplies.takeFirst(), 0);
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void writePieces(QTcpSocket *s, const QList<QByteArray> &pieces, int index)
    {
        if (index >= pieces.size()) {
            if (closeAfterReply)
                s->disconnectFromHost();
            return;
        }
        s->write(pieces[index]);
        s->flush();
        // The timer's context is the socket, so no later piece is written after the socket is
        // gone; pieces is captured by copy for the next step.
        QTimer::singleShot(
            pieceDelayMs, s, [this, s, pieces, index] { writePieces(s, pieces, index + 1); });
    }

    void onChatConnection()
    {
        while (QTcpSocket *s = m_chat.nextPendingConnection()) {
            chatConn = s;
            auto *assembler = new Ycht::PacketAssembler;
            connect(s, &QTcpSocket::destroyed, s, [assembler] { delete assembler; });
            connect(s, &QTcpSocket::readyRead, this, [this, s, assembler] {
                for (const Ycht::Packet &p : assembler->feed(s->readAll())) {
                    packets.append(p);
                    // The answer carries the payload up to its first \x01 byte; with no such byte,
                    // indexOf gives -1 and left(-1) keeps the whole payload.
                    if (p.type == Ycht::TypeLogin && acceptLogin)
                        s->write(Ycht::BuildPacket(
                            Ycht::TypeLogin, p.payload.left(p.payload.indexOf('\x01'))));
                    Q_EMIT packetSeen(p.type);
                }
            });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // A socket that closes after a newer one arrived leaves chatConn pointing at the
                // newer one.
                if (chatConn == s)
                    chatConn = nullptr;
                s->deleteLater();
                Q_EMIT chatClosed();
            });
        }
    }

    QTcpServer m_login;
    QTcpServer m_chat;
};
