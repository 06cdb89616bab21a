#pragma once

// The event loop of a program without a window.
namespace EventLoop {

// Makes the application object that follows use Qt's own event loop instead of GLib's. GLib's
// loop wakes itself through a descriptor of its own each time a socket starts or stops waiting
// to write, which nearly doubles the system calls of a private message's road; a program
// without a window needs nothing of GLib's. Call before the application object is made. A
// QT_NO_GLIB already set in the environment is left as it is.
void preferQtEventLoop();

} // namespace EventLoop
