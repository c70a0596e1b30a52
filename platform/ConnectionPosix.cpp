/*
 * Shuts down both directions of a socket; negative values are passed over.
 */
#include "platform/Connection.h"

#include <sys/socket.h>

void ShutDownConnection(intptr_t socket)
{
    if (socket >= 0)
        (void)::shutdown(static_cast<int>(socket), SHUT_RDWR);
}
