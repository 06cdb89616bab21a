#include "server/serversettings.h"

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

int ServerSettings::openFileLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return int(std::min<rlim_t>(limit.rlim_cur, 1 << 24));
#endif
    return 1024;
}

int ServerSettings::defaultMaxConnections(int openFiles)
{
    // A sixteenth, and at least 16, for standard streams, listeners, the event loop's own
    // descriptors and accepted connections about to be refused.
    const int margin = 16 + openFiles / 16;
    return std::clamp(openFiles - margin, 1, 1000000);
}
