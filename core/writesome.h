#pragma once

#include <QtGlobal>

namespace Posix {

// Writes what the descriptor takes now, without waiting: the bytes written, 0 when it would
// block, -1 on an error (errno tells which). A socket is written with send(), so that a reader
// that went away raises no SIGPIPE.
qsizetype writeSome(int fd, const char *data, qsizetype size, bool socket = false);

} // namespace Posix
