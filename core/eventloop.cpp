/*
 * Sets QT_NO_GLIB to 1 unless the environment already holds it.
 */
#include "core/eventloop.h"

#include <QByteArray>
#include <QtGlobal>

namespace EventLoop {

void preferQtEventLoop()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArray("1"));
}

} // namespace EventLoop
