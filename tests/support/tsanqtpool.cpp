// Linked into every test of the ThreadSanitizer build (cmake/Natterly.cmake). Qt Gui hands the
// conversion and scaling of large images to Qt's global thread pool; its pooled threads pass
// tasks and their queue among themselves through QMutex, which ThreadSanitizer cannot see (Qt is
// not built with it), and a thread that expires is replaced by a new one. One pooled thread
// that never expires keeps that hand-over between threads of Qt's from arising at all, so
// tests/tsan.supp need not hide it. The images come out the same, only not in parallel.
#include <QCoreApplication>
#include <QThreadPool>

namespace {

void onePooledThread()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(onePooledThread)
