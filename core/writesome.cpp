/*
 * Writes that report a full descriptor as 0, and a non-blocking descriptor of one's own for an
 * inherited one.
 */
#include "core/writesome.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Posix {

qsizetype writeSome(int fd, const char *data, qsizetype size, bool socket)
{
    for (;;) {
        const ssize_t n = socket ? ::send(fd, data, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL)
                                 : ::write(fd, data, size_t(size));
        if (n >= 0)
            return qsizetype(n);
        if (errno == EINTR)
            continue;
        // 0 means the descriptor is full for now; -1 leaves errno for the caller.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

int openOwnNonBlocking(int fd)
{
    struct stat shared = {};
    if (::fstat(fd, &shared) != 0)
        return -1;
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    // Opening the /proc link makes a new open file description, so O_NONBLOCK here leaves the
    // shared one's mode alone, and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int own = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat ownStat = {};
    // Matching device, inode and rdev confirm that the link led to the same file as fd.
    if (own >= 0 && ::fstat(own, &ownStat) == 0 && ownStat.st_dev == shared.st_dev
        && ownStat.st_ino == shared.st_ino && ownStat.st_rdev == shared.st_rdev)
        return own;
    if (own >= 0)
        ::close(own);
    return -1;
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace Posix
