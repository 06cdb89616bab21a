#pragma once

#include <QProcess>
#include <QStringList>

// Takes what a started ychtd has printed so far into `lines`, up to its first two lines
// ("login ADDRESS:PORT", then "chat ADDRESS:PORT"); true once it has both or has ended. Called
// from a wait on the event loop: `lines.size() < 2` afterwards means it ended without them.
inline bool takeListenerLines(QProcess &ychtd, QStringList *lines)
{
    while (lines->size() < 2 && ychtd.canReadLine())
        lines->append(QString::fromLatin1(ychtd.readLine()).trimmed());
    return lines->size() >= 2 || ychtd.state() == QProcess::NotRunning;
}

// The port of a listener line, the number after its last colon.
inline quint16 listenerPort(const QString &line)
{
    return quint16(line.section(QLatin1Char(':'), -1).toUInt());
}
