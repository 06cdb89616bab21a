#pragma once

#include "training/searchbuffer.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Builds search indexes on a worker thread of its own, one at a time, so that no lookup waits
// for one. A request made while a build runs replaces any request still waiting; the owner
// collects each finished index with takeFinished and installs it if it still fits.
//
// The worker only reads a snapshot's bytes; it never copies, keeps or lets go of the shared
// array itself. Their last reference goes on the owner's thread, in takeFinished (or when a
// waiting request is replaced or forgotten): Qt tests with a relaxed load whether an array is
// shared before it writes into it in place, so a reference dropped on the worker would leave
// the owner's next edit unordered with the worker's reads.
class IndexBuilder
{
public:
    struct Finished
    {
        std::unique_ptr<SearchIndex> index;
        int count = 0;
        quint64 generation = 0;
    };

    IndexBuilder() = default;
    IndexBuilder(const IndexBuilder &) = delete;
    IndexBuilder &operator=(const IndexBuilder &) = delete;
    // Waits for the build in progress, if any, and ends the worker.
    ~IndexBuilder();

    void request(SearchBuffer::Snapshot snapshot);
    // Forgets a waiting request (a build in progress still finishes).
    void cancel();
    // A cheap test, fit for every lookup: whether takeFinished has anything to hand over
    // (an index, or the bytes of a build that ended).
    bool hasFinished() const { return m_hasFinished.load(std::memory_order_acquire); }
    // The index built last, if any, and lets go of the bytes of every build that ended.
    std::optional<Finished> takeFinished();
    // Until nothing is waiting or being built.
    void wait();
    // Frees an index on the worker, away from the caller's thread.
    void dispose(std::unique_ptr<SearchIndex> index);
    // Whether a request waits or a build runs.
    bool busy();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::thread m_thread;
    std::optional<SearchBuffer::Snapshot> m_pending;
    std::optional<Finished> m_finished;
    std::vector<std::unique_ptr<SearchIndex>> m_garbage;
    // Bytes of builds that ended, for the owner's thread to let go of.
    std::vector<QByteArray> m_spent;
    std::atomic<bool> m_hasFinished { false };
    bool m_building = false;
    bool m_stopping = false;
};
