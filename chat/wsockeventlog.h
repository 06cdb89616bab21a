#pragma once

#include <QObject>
#include <QString>

#include <functional>

class WSock;

// Turns every event of a WSock into one line: the event's name, then its parameters, separated
// by tabs; control characters in texts are escaped so a line never breaks.
class WSockEventLog : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QString &line)>;

    WSockEventLog(WSock *sock, Sink sink, QObject *parent = nullptr);

    static QString escape(const QString &text);

private:
    void write(const QString &name, const QStringList &params = {});

    Sink m_sink;
};
