/*
 * Keeps outgoing bytes in fixed buffers listed in a process-wide table of 16 slots, so that a
 * handler for crash signals can write each listed buffer's waiting bytes to its descriptor before
 * the signal takes its former course. Each buffer claims the first free slot when it is made and
 * frees it when it is destroyed. The first buffer installs the handlers, once. whenIdle ties a
 * flush to the moment the event loop is about to wait.
 */
#include "core/outputbuffer.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int Slots = 16;
// Slots are claimed in order, and a buffer that finds all of them taken is not written on a crash.
std::atomic<OutputBuffer *> buffers[Slots];

constexpr int CrashSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
struct sigaction formerActions[std::size(CrashSignals)];

// Runs inside a signal handler, so it uses only write and errno: it tries again after EINTR and
// gives up on an error or on a write of nothing.
void writeAllOut(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= n;
    }
}

void onCrash(int signalNumber)
{
    for (std::atomic<OutputBuffer *> &slot : buffers) {
        // Taking the pointer out of its slot means each buffer is written at most once, even if
        // the handler runs again.
        const OutputBuffer *buffer = slot.exchange(nullptr);
        if (buffer && buffer->descriptor() >= 0)
            writeAllOut(buffer->descriptor(), buffer->data(), buffer->size());
    }
    // The signal goes on as it would have gone: raised again, it waits until this handler
    // returns (a fault comes back anyway when the instruction runs again).
    for (size_t i = 0; i < std::size(CrashSignals); ++i) {
        if (CrashSignals[i] == signalNumber)
            ::sigaction(signalNumber, &formerActions[i], nullptr);
    }
    ::raise(signalNumber);
}

void installCrashHandlers()
{
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        for (size_t i = 0; i < std::size(CrashSignals); ++i)
            ::sigaction(CrashSignals[i], &action, &formerActions[i]);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

OutputBuffer::OutputBuffer(qsizetype capacity)
    : m_data(new char[size_t(qMax<qsizetype>(1, capacity))])
    , m_capacity(qMax<qsizetype>(1, capacity))
{
    installCrashHandlers();
    for (std::atomic<OutputBuffer *> &slot : buffers) {
        OutputBuffer *empty = nullptr;
        if (slot.compare_exchange_strong(empty, this))
            break;
    }
}

OutputBuffer::~OutputBuffer()
{
    for (std::atomic<OutputBuffer *> &slot : buffers) {
        OutputBuffer *self = this;
        slot.compare_exchange_strong(self, nullptr);
    }
    delete[] m_data;
}

bool OutputBuffer::append(const char *data, qsizetype size)
{
    if (size > m_capacity - m_size)
        return false;
    std::memcpy(m_data + m_size, data, size_t(size));
    m_size = m_size + size;
    return true;
}

void OutputBuffer::consume(qsizetype count)
{
    // A count beyond the held bytes empties the buffer, and a negative count consumes nothing.
    count = qBound<qsizetype>(0, count, m_size);
    const qsizetype rest = m_size - count;
    // The count shrinks first: a crash in between writes less, never bytes twice.
    m_size = 0;
    std::memmove(m_data, m_data + count, size_t(rest));
    m_size = rest;
}

bool whenIdle(QObject *context, std::function<void()> flush)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(context->thread());
    if (!dispatcher)
        return false;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context,
        [flush = std::move(flush)] { flush(); });
    return true;
}
