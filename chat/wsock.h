#pragma once

#include "ycht/ychtcodec.h"
#include "ycht/ychtlogin.h"
#include "ycht/ychtprotocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

// The chat connection: logs in over HTTP for the cookies, then speaks YCHT on one TCP socket,
// sending commands as packets and raising one event per incoming packet.
class WSock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Server_Login READ Server_Login WRITE setServer_Login)
    Q_PROPERTY(QString Server_Chat READ Server_Chat WRITE setServer_Chat)
    Q_PROPERTY(bool Connected READ isConnected)

public:
    static const QString BuiltInLoginHost;
    static const QString BuiltInChatHost;
    static const QString NotConnectedText;
    // What Error says when a leg of the login gets no answer in time: the login request, or
    // the chat connection with its login packet.
    static const QString LoginTimeoutText;
    static const QString ChatTimeoutText;
    // The protocol's texts (ychtprotocol.h), under the names the control's users know.
    static inline const QString &LoginFailedText = Ycht::LoginFailedText;
    static inline const QString &RoomFullText = Ycht::RoomFullText;
    static inline const QString &DangerText = Ycht::DangerText;
    // What Error says when the login server's reply breaks off before its headers end.
    static const QString LoginCutText;

    // What kind of failure the last Error reports, for a holder that must tell a refused
    // password from a passing hiccup without reading the text.
    enum class ErrorKind {
        None,
        // A text of the chat server's, a packet it cannot handle, or a full room.
        ServerText,
        // A command while the socket is not connected.
        NotConnected,
        // The login server answered in full and turned the credentials down: status 401 or
        // 403, or a success without the cookies.
        LoginRefused,
        // The login server answered in full without a verdict on the credentials: a 5xx or
        // 429 status, or anything else without the cookies.
        LoginUnavailable,
        // The login reply broke off before its headers ended.
        LoginCut,
        // No connection could be made (refused, host unknown, network down).
        ConnectFailed,
        // A leg of the login got no answer in time.
        NoAnswer,
    };
    Q_ENUM(ErrorKind)
    // Whether logging in again later may go better.
    static bool isTemporary(ErrorKind kind);
    // The kind of the Error raised last; read it from an Error handler.
    ErrorKind lastErrorKind() const { return m_lastErrorKind; }

    // What Error says when a connection cannot be made: the server's role, its host and port,
    // and the system's reason.
    static QString connectFailedText(
        bool chatLeg, const QString &host, quint16 port, const QString &reason);
    // What Error says when the login server answers without cookies and without turning the
    // credentials down; the status line as it came, or empty when there was none.
    static QString loginUnavailableText(const QString &statusLine);

    // Where the control is on its way to a session: nothing open; the login leg (the HTTP
    // request for the cookies); the chat leg (the chat server's connection without an accepted
    // chat login: before it, or after the server logged the session out); online (the chat
    // login was accepted and no logout has come since).
    enum class Stage {
        Closed,
        LoginLeg,
        ChatLeg,
        Online,
    };
    Q_ENUM(Stage)
    Stage stage() const { return m_stage; }

    explicit WSock(QObject *parent = nullptr);
    ~WSock() override;

    QString Server_Login() const { return m_serverLogin; }
    // The first host given is the one the "Host: " header names from then on.
    void setServer_Login(const QString &server);
    QString Server_Chat() const { return m_serverChat; }
    void setServer_Chat(const QString &server) { m_serverChat = server; }
    void setLogin_Username(const QString &strUsername) { m_username = strUsername; }
    void setLogin_Password(const QString &strPassword) { m_password = strPassword; }
    bool isConnected() const;

    QString JoinedRoom() const { return m_joinedRoom; }
    QString LoginCookies() const;

    // How long a held incomplete packet waits for the rest of its bytes, and how long the login
    // reply may take to complete its headers.
    void setReassemblyTimeout(int ms);
    void setLoginReplyTimeout(int ms);
    // How long each leg of the login may wait for its answer (default 30 s): from ychtConnect
    // to the login reply, and from the connect to the chat server to the accepted chat login.
    // When it passes, Error is raised with the leg's text and the socket is closed.
    void setAnswerTimeout(int ms);
    // Once logged in, a ping goes out after this long without any packet sent (default five
    // minutes), so that a quiet session is not taken for a dead one; 0 sends none.
    void setKeepAliveInterval(int ms);

public Q_SLOTS:
    void ychtConnect();
    void ychtClose();
    void ychtJoinRoom(const QString &strRoomName);
    void ychtSendMessage(const QString &strMsg);
    void ychtSendPrivateMessage(const QString &strUser, const QString &strMsg);
    void ychtSendInvite(const QString &strUser);
    void ychtGotoUser(const QString &strUser);
    void ychtSendEmote(const QString &strMsg);
    void ychtPing();

Q_SIGNALS:
    void Away(const QString &strMsg);
    void Connected(bool isConnected);
    void Error(const QString &strError);
    void FriendStatus(const QString &strFriend, int fStatus);
    void ReceivedEmail(const QString &emailCount);
    void ReceivedEmote(const QString &strUser, const QString &strMsg);
    void ReceivedInvite(const QString &strRoom, const QString &strUser);
    void ReceivedMessage(const QString &strUser, const QString &strMsg);
    void ReceivedPrivateMessage(const QString &strUser, const QString &strMsg);
    void RoomJoined(const QString &strRoom, const QString &strRoomTopic);
    void UserEntered(const QString &strUser);
    void UserLeft(const QString &strUser);
    void FriendsList(const QString &slist);

private:
    friend struct WSockTestAccess;

    // The one place the stage changes.
    void setStage(Stage stage);
    bool RequireConnected();
    // Raises Error with its kind; false when a handler destroyed the control or started
    // another login, which then owns the socket.
    bool raiseError(const QString &strError, ErrorKind kind);
    void send(quint8 type, const QByteArray &payload);
    void closeQuietly();
    void connectTo(const QString &server, quint16 defaultPort);

    void onSocketConnected();
    void onReadyRead();
    void onPeerClosed();
    void finishLoginReply();
    void onAnswerTimeout();
    void onSocketError();

    void SplitArrival(const QByteArray &arrival);
    void dispatchAll(const QList<Ycht::Packet> &packets);
    void DispatchPacket(const QByteArray &payload, quint8 type);
    void dispatchJoin(const QList<QByteArray> &fields);
    void dispatchFriendStatus(const QList<QByteArray> &fields);

    QTcpSocket *m_socket;
    QTimer *m_reassemblyTimer;
    QTimer *m_loginReplyTimer;
    QTimer *m_answerTimer;
    QTimer *m_keepAliveTimer;
    Ycht::PacketAssembler m_assembler;

    QString m_serverLogin;
    QString m_serverChat;
    QByteArray m_hostHeader;
    QString m_username;
    QString m_password;
    Stage m_stage = Stage::Closed;
    // What the login leg returned last (Ycht::InvalidCookies when it failed); empty until then.
    QByteArray m_loginCookies;
    QByteArray m_loginReply;
    QString m_joinedRoom;
    quint64 m_attempt = 0;
    ErrorKind m_lastErrorKind = ErrorKind::None;
    // Where the socket is connecting to, and whether it got there.
    Ycht::HostPort m_target;
    bool m_legConnected = false;
};
