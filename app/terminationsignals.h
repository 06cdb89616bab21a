#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// SIGPIPE and SIGXFSZ ignored for the whole program: a reader of standard output that went
// away, or a file grown to the size limit, is then a write error that its writer reports,
// never the end of the program.
void ignoreOutputSignals();

// SIGINT and SIGTERM as a Qt signal in the event loop: the handler only writes the signal's
// number into a socket pair, whose other end a notifier reads. One at a time; the former
// handlers come back when it goes.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // The handlers are in place.
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignals();

    int m_fds[2] = { -1, -1 };
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_formerInt = {};
    struct sigaction m_formerTerm = {};
};
