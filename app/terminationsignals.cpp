/*
 * Turns SIGINT and SIGTERM into the received signal: the handler writes each signal's number as
 * one byte into a non-blocking socket pair, and a notifier on the other end lets the event loop
 * read the bytes and emit them. The shared write end also marks that an instance holds the
 * handlers.
 */
#include "app/terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t writeEnd = -1;

void onSignal(int signalNumber)
{
    // The write may change errno, which the interrupted code may still read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing else is safe here; a full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

void ignoreOutputSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // Another instance holds the handlers, so this one stays inactive, with no notifier.
    if (writeEnd != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        return;
    writeEnd = m_fds[0];

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_formerInt);
    ::sigaction(SIGTERM, &action, &m_formerTerm);

    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &m_formerInt, nullptr);
    ::sigaction(SIGTERM, &m_formerTerm, nullptr);
    // Cleared only once the former handlers are back, so no call of onSignal writes to a closed
    // descriptor.
    writeEnd = -1;
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void TerminationSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t count;
    // The read end is non-blocking, so the loop ends once the pair is drained.
    while ((count = ::read(m_fds[1], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT received(bytes[i]);
    }
}
