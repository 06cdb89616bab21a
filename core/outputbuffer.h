#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// Bytes on their way to a descriptor, held in a buffer of fixed size that is allocated once, so
// that a crash of the program's own making still gets them out: on SIGSEGV, SIGBUS, SIGFPE,
// SIGILL or SIGABRT a handler writes what waits in every buffer to its descriptor, then lets the
// signal go on to the handler that was there before (the default one ends the program). The
// buffers are used from one thread.
class OutputBuffer
{
public:
    explicit OutputBuffer(qsizetype capacity);
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer &) = delete;
    OutputBuffer &operator=(const OutputBuffer &) = delete;

    // Where the waiting bytes go on a crash; -1: nowhere.
    void setDescriptor(int fd) { m_fd = fd; }
    int descriptor() const { return m_fd; }

    // False, and nothing added, when the bytes do not fit.
    bool append(const char *data, qsizetype size);
    const char *data() const { return m_data; }
    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    bool isEmpty() const { return m_size == 0; }
    // The first count bytes went out.
    void consume(qsizetype count);
    void clear() { m_size = 0; }

private:
    char *m_data;
    qsizetype m_capacity;
    volatile qsizetype m_size = 0;
    volatile int m_fd = -1;
};

// Calls flush each time the event loop of context's thread is about to wait for more events,
// that is once the events at hand are handled, for as long as context lives. False when the
// thread has no event loop; the caller then writes at once.
bool whenIdle(QObject *context, std::function<void()> flush);

// For loops that never wait (a busy run, a caller that polls): flush at the latest this long
// after the first byte came to wait.
constexpr int LatestFlushMs = 250;
