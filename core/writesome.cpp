#include "core/writesome.h"

#include <cerrno>
#include <sys/socket.h>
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
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

} // namespace Posix
