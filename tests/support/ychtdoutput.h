#pragma once

#include <QProcess>
#include <QStringList>
#include <QtCore/qtestsupport_core.h>

// Takes what a started ychtd has printed so far into `lines`, up to its first two lines
// ("login ADDRESS:PORT", then "chat ADDRESS:PORT"); true once it has both or has ended. Called
// from a wait on the event loop: `lines.size() < 2` afterwards means it ended without them.
inline bool takeListenerLines(QProcess &ychtd, QStringList *lines)
{
    while (lines->size() < 2 && ychtd.canReadLine())
        lines->append(QString::fromLatin1(ychtd.readLine()).trimmed());
    return lines->size() >= 2 || ychtd.state() == QProcess::NotRunning;
}

// Starts the program, a ychtd, on ports the system picks (`more` follows "--login-port 0
// --chat-port 0"), with whatever else was set on `ychtd` before, and waits on the event loop up
// to `timeoutMs` for its listener lines. Returns the lines it printed: fewer than two when it
// did not start, ended first or was too slow.
inline QStringList startYchtd(
    QProcess &ychtd, const QString &program, const QStringList &more, int timeoutMs)
{
    ychtd.setProgram(program);
    ychtd.setArguments(QStringList { QStringLiteral("--login-port"), QStringLiteral("0"),
                           QStringLiteral("--chat-port"), QStringLiteral("0") }
        + more);
    ychtd.start();
    if (!ychtd.waitForStarted())
        return {};
    QStringList lines;
    (void)QTest::qWaitFor([&] { return takeListenerLines(ychtd, &lines); }, timeoutMs);
    return lines;
}

// The address of a listener line, "ADDRESS:PORT", as a client is given it.
inline QString listenerAddress(const QString &line)
{
    return line.section(QLatin1Char(' '), 1);
}

// The port of a listener line, the number after its last colon.
inline quint16 listenerPort(const QString &line)
{
    return quint16(line.section(QLatin1Char(':'), -1).toUInt());
}
