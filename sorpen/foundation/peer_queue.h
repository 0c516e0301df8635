// The other end of a TCP connection, when it lives on this host: how much of
// what was sent it has not read yet. Until it reads them, bytes sent from a
// file's pages are still those pages (loopback delivery does not copy).
#pragma once

#include <cstdint>

namespace sorpen {

// Bytes the peer of the connected TCP socket fd has received and not read,
// when the peer is a socket of this host; -1 when it is not (or cannot be
// asked about).
int64_t LocalPeerUnread(int fd);

}  // namespace sorpen
