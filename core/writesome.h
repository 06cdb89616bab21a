#pragma once

#include <QtGlobal>

namespace Posix {

// Writes what the descriptor takes now, without waiting: the bytes written, 0 when it would
// block, -1 on an error (errno tells which). A socket is written with send(), so that a reader
// that went away raises no SIGPIPE.
qsizetype writeSome(int fd, const char *data, qsizetype size, bool socket = false);

// A descriptor of its own for the pipe or terminal that fd writes to, opened non-blocking:
// non-blocking is a mode of the open file, which a terminal shares with the shell, so that
// setting it on fd would change the shell's terminal too. -1 when the same file cannot be
// opened anew (a socket, a file gone); the caller closes the descriptor it gets.
int openOwnNonBlocking(int fd);

// Makes writes to fd itself non-blocking (a pipe's writing end, which is this process's own as a
// rule).
void setNonBlocking(int fd);

} // namespace Posix
