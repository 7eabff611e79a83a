#pragma once
// A non-blocking socket as OpenSSL's transport. OpenSSL's own socket BIO
// writes with write(2), which raises SIGPIPE on a connection the client
// reset and would end the server; this one sends as the plain-text path
// does, without the signal.

#include <openssl/types.h>

namespace yarnek::server {

// Does not own the descriptor; null when OpenSSL is out of memory.
BIO* newSocketBio(int fd);

}  // namespace yarnek::server
