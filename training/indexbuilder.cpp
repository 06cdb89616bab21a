#include "training/indexbuilder.h"

IndexBuilder::~IndexBuilder()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_pending.reset();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void IndexBuilder::request(SearchBuffer::Snapshot snapshot)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = std::move(snapshot);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

void IndexBuilder::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.reset();
}

std::optional<IndexBuilder::Finished> IndexBuilder::takeFinished()
{
    // Released here, after the lock: on this thread, ordered after the worker's reads.
    std::vector<QByteArray> spent;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hasFinished.store(false, std::memory_order_release);
    spent.swap(m_spent);
    std::optional<Finished> finished = std::move(m_finished);
    m_finished.reset();
    return finished;
}

void IndexBuilder::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_building; });
}

bool IndexBuilder::busy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending || m_building;
}

void IndexBuilder::dispose(std::unique_ptr<SearchIndex> index)
{
    if (!index)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable()) {
            m_garbage.push_back(std::move(index));
        }
    }
    m_wake.notify_all();
    // Without a worker, `index` (still held when there is none) goes here.
}

void IndexBuilder::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_pending || !m_garbage.empty(); });
        if (!m_garbage.empty()) {
            std::vector<std::unique_ptr<SearchIndex>> garbage;
            garbage.swap(m_garbage);
            lock.unlock();
            garbage.clear();
            lock.lock();
            continue;
        }
        if (m_stopping)
            return;
        SearchBuffer::Snapshot snapshot = std::move(*m_pending);
        m_pending.reset();
        m_building = true;
        lock.unlock();

        Finished finished { SearchIndex::build(snapshot.bytes, snapshot.length), snapshot.count,
            snapshot.generation };

        lock.lock();
        m_building = false;
        // The owner lets go of the bytes at its next look (a lookup or a change), so that its
        // next change need not copy them.
        m_spent.push_back(std::move(snapshot.bytes));
        if (finished.index) {
            // An index nobody collected is replaced by the newer one.
            if (m_finished)
                m_garbage.push_back(std::move(m_finished->index));
            m_finished = std::move(finished);
        }
        m_hasFinished.store(true, std::memory_order_release);
        if (!m_pending)
            m_idle.notify_all();
    }
}
