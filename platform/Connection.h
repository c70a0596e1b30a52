#pragma once
#include <cstdint>

// Ends both directions of a network connection at once (its socket, as
// libcurl reports it): what is then sent on it fails and what is read ends,
// so nothing waits on a peer that went silent. The socket itself stays open
// for its owner to close. A value that names no socket is passed over.
void ShutDownConnection(intptr_t socket);
