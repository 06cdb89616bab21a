/*
 * Runs a line-driven console around one WSock: a socket notifier watches standard input, bytes are
 * collected into lines, and each line's first word selects a WSock call, while WSockEventLog
 * prints the socket's events through print. quit stops input and ends the event loop shortly
 * after, and once it has run no further command is carried out.
 */
#include "clientconsole.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Splits "word rest of line" into the word and the rest.
std::pair<QString, QString> firstWord(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return { text, QString() };
    return { text.left(blank), text.mid(blank + 1) };
}

} // namespace

ClientConsole::ClientConsole(const QString &loginServer, const QString &chatServer,
    const QString &user, const QString &password, QObject *parent)
    : QObject(parent)
    , m_log(&m_sock, &ClientConsole::print)
    , m_input(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    m_sock.setServer_Login(loginServer);
    m_sock.setServer_Chat(chatServer);
    m_sock.setLogin_Username(user);
    m_sock.setLogin_Password(password);
    connect(m_input, &QSocketNotifier::activated, this, &ClientConsole::readInput);
}

void ClientConsole::print(const QString &line)
{
    const QByteArray out = line.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    // Flushed at once so each event line shows up even when output goes to a pipe.
    std::fflush(stdout);
}

void ClientConsole::readInput()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read that would block or was interrupted is not an end of input; it is tried again on the
    // next notification.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        // End of input is quit; a last line without its line end still counts.
        m_input->setEnabled(false);
        if (!m_pending.isEmpty())
            runCommand(QString::fromUtf8(m_pending));
        m_pending.clear();
        quit();
        return;
    }
    // Bytes are kept until a line feed arrives and are decoded only per full line, so a UTF-8
    // character split between reads stays whole; the loop stops at quit, so lines after it are
    // dropped.
    m_pending.append(buffer, n);
    qsizetype eol;
    while (!m_quitting && (eol = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(eol);
        m_pending.remove(0, eol + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        runCommand(QString::fromUtf8(line));
    }
}

void ClientConsole::runCommand(const QString &line)
{
    if (m_quitting)
        return;
    const auto [command, rest] = firstWord(line.trimmed());
    if (command.isEmpty())
        return;
    if (command == QLatin1String("connect")) {
        m_sock.ychtConnect();
    } else if (command == QLatin1String("close")) {
        m_sock.ychtClose();
    } else if (command == QLatin1String("join")) {
        m_sock.ychtJoinRoom(rest);
    } else if (command == QLatin1String("say")) {
        m_sock.ychtSendMessage(rest);
    } else if (command == QLatin1String("tell")) {
        // tell takes the word after the command as the user and the rest of the line as the text.
        const auto [user, text] = firstWord(rest);
        m_sock.ychtSendPrivateMessage(user, text);
    } else if (command == QLatin1String("emote")) {
        m_sock.ychtSendEmote(rest);
    } else if (command == QLatin1String("invite")) {
        m_sock.ychtSendInvite(rest);
    } else if (command == QLatin1String("goto")) {
        m_sock.ychtGotoUser(rest);
    } else if (command == QLatin1String("ping")) {
        m_sock.ychtPing();
    } else if (command == QLatin1String("quit")) {
        quit();
    } else {
        print(QStringLiteral("? unknown command: ") + WSockEventLog::escape(command));
    }
}

void ClientConsole::quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    m_input->setEnabled(false);
    // Let commands already written reach the server before the process ends.
    QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(0); });
}
